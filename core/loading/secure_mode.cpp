#include "core/loading/secure_mode.h"

#include "core/loop/game_state.h"
#include "platform/key_store.h"
#include "platform/path_translate.h"

void ReadSecureMode() {
  const char* key = "\\Software\\Vantrel\\Version 8\\Preferences";
  bool value = false;
  if (platform::KeyStoreReadBool(platform::KeyRoot::CurrentUser, key, "Warning", value)) GameState.secure_mode = value;
  if (platform::KeyStoreReadBool(platform::KeyRoot::CurrentUser, key, "VantrelRunning", value) && !value)
    GameState.secure_mode = false;
}

bool SecureRefusesName(const std::string& name) {
  return GameState.secure_mode && !platform::NameStaysInCurrentFolder(name);
}
