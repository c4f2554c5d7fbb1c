// The game information page: showing it and replacing its text at run time.
#include "core/loop/input_state.h"
#include "core/loop/game_information_window.h"
#include "core/loop/player_windows.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "functions/function_interaction.h"
#include "platform/files/path_translate.h"

bool F_show_info(CInstance*, CInstance*, int, RValue*, RValue&) {
  ShowGameInformation();
  ClearInput();
  return true;
}

// 1 when the file replaced the page, 0 when it is missing or unreadable.
bool F_load_info(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, LoadGameInformationFile(platform::NativePath(ArgString(args, 0))));
  return true;
}

ACTION_HANDLER(action_show_info) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  ShowGameInformation();
  ClearInput();
  return true;
}
