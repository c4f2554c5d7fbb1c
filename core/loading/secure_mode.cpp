#include "core/loading/secure_mode.h"

#include <cstdio>

#include "core/loop/run_state.h"
#include "platform/files/file_ops.h"
#include "platform/files/key_store.h"
#include "platform/files/path_translate.h"
#include "platform/files/self_exe.h"

namespace {

using platform::KeyRoot;

constexpr const char* kPreferencesKey = "\\Software\\Vantrel\\Version 8\\Preferences";

// A value of the preference key as a flag; false when it is missing. A value
// that is there but cannot be read as a number is said on standard error
// (the person who set it believes secure mode on) and counts as missing.
bool PreferenceFlag(const platform::RKeyStoreKeyScan& key, const char* name, bool& flag) {
  const platform::RKeyValue* value = key.Find(name);
  if (!value) return false;
  if (platform::KeyValueAsFlag(*value, flag)) return true;
  std::fprintf(stderr,
               "The secure-mode preference \"%s\" in %s cannot be read as a number and is ignored; write it as "
               "\"%s\"=dword:00000001 under [HKEY_CURRENT_USER%s].\n",
               name, platform::KeyStoreFile(KeyRoot::CurrentUser).c_str(), name, kPreferencesKey);
  return false;
}

}  // namespace

void ReadSecureMode() {
  g_run.secure_mode = false;
  // One pass over the store that keeps nothing but this key's answers: the
  // store is shared by every game and may be hundreds of megabytes, and a
  // game that never uses the registry should not pay for reading it whole.
  const platform::RKeyStoreKeyScan key =
      platform::KeyStoreScanKey(KeyRoot::CurrentUser, kPreferencesKey, {"Warning", "VantrelRunning"});
  // A store that is there but cannot be read may hold the preference; the
  // person who set it believes secure mode on, so it stays on.
  if (key.state == platform::KeyStoreFileState::Unreadable) {
    g_run.secure_mode = true;
    const platform::RKeyStoreLimits& limits = platform::KeyStoreLimits();
    std::fprintf(stderr,
                 "The settings file %s cannot be read (it is not a regular file, is larger than %llu bytes, has "
                 "more than %llu lines, is a link that leads nowhere or cannot be opened); secure mode is on.\n",
                 platform::KeyStoreFile(KeyRoot::CurrentUser).c_str(),
                 static_cast<unsigned long long>(limits.read_bytes), static_cast<unsigned long long>(limits.read_lines));
    return;
  }
  // A missing key leaves the flag off; the key is never created.
  if (!key.key_exists) return;
  bool warning = false, running = true;
  if (!PreferenceFlag(key, "Warning", warning)) {
    if (key.has_unread_lines)
      std::fprintf(stderr,
                   "The secure-mode preference key [HKEY_CURRENT_USER%s] in %s holds lines that cannot be read; "
                   "secure mode is off.\n",
                   kPreferencesKey, platform::KeyStoreFile(KeyRoot::CurrentUser).c_str());
    return;
  }
  g_run.secure_mode = warning;
  if (g_run.secure_mode && PreferenceFlag(key, "VantrelRunning", running) && !running) g_run.secure_mode = false;
}

bool EnterGameFolder() {
  const std::string exe = platform::SelfExePath();
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return false;
  return platform::SetCurrentFolder(slash == 0 ? std::string("/") : exe.substr(0, slash));
}

bool SecureRefusesName(const std::string& name) {
  return g_run.secure_mode && !platform::NameStaysInCurrentFolder(name);
}

bool SecureRefusesInPlaceWrite(const std::string& name) {
  return SecureRefusesName(name) ||
         (g_run.secure_mode && platform::HasOtherHardLinks(platform::NativePath(name)));
}
