// The interaction built-ins that ask the player through a modal window: the
// popup menu and the colour, file and folder dialogs. Every one clears the
// input afterwards, so the clicks and keys spent in the window do not reach
// the game.
#include <span>

#include "core/loop/input_state.h"
#include "functions/function_frame.h"
#include "functions/function_interaction.h"
#include "platform/files/path_translate.h"
#include "windows/color_dialog.h"
#include "windows/file_dialog.h"
#include "windows/folder_browser.h"
#include "windows/popup_menu.h"

namespace {

#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* a, RValue& result)

// The chosen entry's number, or the default's real value when none was chosen.
void MenuResult(int chosen, const RValue& fallback, RValue& result) {
  SetResultReal(result, chosen >= 0 ? double(chosen) : fallback.real);
  ClearInput();
}

HANDLER(F_show_menu) {
  MenuResult(ShowPopupMenuAtMouse(ArgString(a, 0)), a[1], result);
  return true;
}

// The point is on the screen, not in the room or the window.
HANDLER(F_show_menu_pos) {
  MenuResult(ShowPopupMenu(ArgInt(a, 0), ArgInt(a, 1), ArgString(a, 2)), a[3], result);
  return true;
}

HANDLER(F_get_color) {
  SetResultReal(result, ShowColorDialog(ArgInt(a, 0)));
  ClearInput();
  return true;
}

// The windows answer with the disk's name; the game takes its own form.
void NameResult(const std::string& chosen, RValue& result) {
  SetResultString(result, platform::GameFileName(chosen));
  ClearInput();
}

HANDLER(F_get_open_filename) {
  NameResult(ShowOpenFileDialog(ArgString(a, 0), ArgString(a, 1)), result);
  return true;
}

HANDLER(F_get_save_filename) {
  NameResult(ShowSaveFileDialog(ArgString(a, 0), ArgString(a, 1)), result);
  return true;
}

HANDLER(F_get_directory) {
  NameResult(ShowFolderDialog(ArgString(a, 0)), result);
  return true;
}

HANDLER(F_get_directory_alt) {
  NameResult(ShowFolderBrowser(ArgString(a, 0), ArgString(a, 1)), result);
  return true;
}

#undef HANDLER

constexpr RFunctionRow kRows[] = {
    {"show_menu", F_show_menu, 2, "items, default"},
    {"show_menu_pos", F_show_menu_pos, 4, "x, y, items, default"},
    {"get_color", F_get_color, 1, "defcol"},
    {"get_open_filename", F_get_open_filename, 2, "filter, fname"},
    {"get_save_filename", F_get_save_filename, 2, "filter, fname"},
    {"get_directory", F_get_directory, 1, "folder"},
    {"get_directory_alt", F_get_directory_alt, 2, "caption, root"},
};

}  // namespace

std::span<const RFunctionRow> InteractionDialogRows() { return kRows; }
