// The registry built-ins over the key store (the game's own key, and any key
// of a chosen root for the _ext forms) and the one INI file of the game.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/loading/secure_mode.h"
#include "core/loop/run_state.h"
#include "functions/function_file.h"
#include "functions/function_frame.h"
#include "platform/files/file_ops.h"
#include "platform/files/ini_file.h"
#include "platform/files/key_store.h"
#include "platform/files/path_translate.h"
#include "platform/files/writes_underway.h"
#include "platform/text/user_locale.h"
#include "script/error_report.h"

namespace {

#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* args, RValue& result)

using platform::KeyRoot;
using platform::RKeyValue;

// The root key the registry built-ins use and the INI file opened.
//
// Each change of the INI file replaces it whole at once, so other readers
// and other processes see it; what it held when the step began is kept
// aside (a hard link) before the step's first change and let go at the
// step's end, so an end in the middle of a step, however it comes, puts
// that back: the file never holds values of two steps.
struct RegistryAndIniState {
  KeyRoot root = KeyRoot::CurrentUser;
  bool ini_open = false;
  std::string ini_name;  // the current folder at ini_open + "/" + the game's name
  platform::TrackedWrite ini_undo = platform::kUntracked;
  bool ini_changed = false;  // in this step: its start is kept
};
RegistryAndIniState g_keys;

std::string GameKey() { return "\\Software\\Vantrel\\" + std::to_string(g_run.game_id); }

// ---- registry values

RKeyValue StringValue(const std::string& text) {
  RKeyValue v;
  v.kind = RKeyValue::String;
  v.text = text;
  return v;
}

// A real is kept as its 8 bytes, little-endian, so it reads back exactly.
RKeyValue RealValue(double x) {
  RKeyValue v;
  v.kind = RKeyValue::Binary;
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  for (int i = 0; i < 8; ++i) v.bytes.push_back(uint8_t(bits >> (8 * i)));
  return v;
}

std::string ReadString(KeyRoot root, const std::string& key, const std::string& name) {
  RKeyValue v;
  if (!platform::KeyStoreReadValue(root, key, name, v) || v.kind != RKeyValue::String) return std::string();
  return v.text;
}

double ReadReal(KeyRoot root, const std::string& key, const std::string& name) {
  RKeyValue v;
  if (!platform::KeyStoreReadValue(root, key, name, v) || v.kind != RKeyValue::Binary || v.bytes.size() != 8)
    return 0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(v.bytes[size_t(i)]) << (8 * i);
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// A question leaves the store as it was: the key asked about is not made,
// or any game could grow the store that every game shares by asking.
bool ValueExists(KeyRoot root, const std::string& key, const std::string& name) {
  RKeyValue v;
  return platform::KeyStoreReadValue(root, key, name, v);
}

// The store could not be written (full disk, file-size limit, no rights, the
// store's budget, a name longer than the registry takes; the store says which
// on standard error): reported, since the game would otherwise believe the
// value kept.
void WriteValue(KeyRoot root, const std::string& key, const std::string& name, const RKeyValue& value) {
  if (!platform::KeyStoreWriteValue(root, key, name, value))
    ShowRuntimeError("Failed to write registry value " + name + " in " + key, false);
}

bool SecureRefusesKey(const std::string& key) {
  if (!g_run.secure_mode) return false;
  ShowRuntimeError("In Secure mode you cannot write registry entries in " + key, false);
  return true;
}

HANDLER(F_registry_write_string) {
  (void)result;
  WriteValue(KeyRoot::CurrentUser, GameKey(), ArgString(args, 0), StringValue(ArgString(args, 1)));
  return true;
}

HANDLER(F_registry_write_real) {
  (void)result;
  WriteValue(KeyRoot::CurrentUser, GameKey(), ArgString(args, 0), RealValue(ArgReal(args, 1)));
  return true;
}

HANDLER(F_registry_read_string) {
  SetResultString(result, ReadString(KeyRoot::CurrentUser, GameKey(), ArgString(args, 0)));
  return true;
}

HANDLER(F_registry_read_real) {
  SetResultReal(result, ReadReal(KeyRoot::CurrentUser, GameKey(), ArgString(args, 0)));
  return true;
}

HANDLER(F_registry_exists) {
  SetResultBool(result, ValueExists(KeyRoot::CurrentUser, GameKey(), ArgString(args, 0)));
  return true;
}

HANDLER(F_registry_write_string_ext) {
  (void)result;
  const std::string& key = ArgString(args, 0);
  if (SecureRefusesKey(key)) return true;
  WriteValue(g_keys.root, key, ArgString(args, 1), StringValue(ArgString(args, 2)));
  return true;
}

HANDLER(F_registry_write_real_ext) {
  (void)result;
  const std::string& key = ArgString(args, 0);
  if (SecureRefusesKey(key)) return true;
  WriteValue(g_keys.root, key, ArgString(args, 1), RealValue(ArgReal(args, 2)));
  return true;
}

HANDLER(F_registry_read_string_ext) {
  SetResultString(result, ReadString(g_keys.root, ArgString(args, 0), ArgString(args, 1)));
  return true;
}

HANDLER(F_registry_read_real_ext) {
  SetResultReal(result, ReadReal(g_keys.root, ArgString(args, 0), ArgString(args, 1)));
  return true;
}

HANDLER(F_registry_exists_ext) {
  SetResultBool(result, ValueExists(g_keys.root, ArgString(args, 0), ArgString(args, 1)));
  return true;
}

HANDLER(F_registry_set_root) {
  (void)result;
  static const KeyRoot kRoots[] = {KeyRoot::CurrentUser, KeyRoot::LocalMachine, KeyRoot::ClassesRoot,
                                   KeyRoot::Users};
  int64_t r = ArgInt64(args, 0);
  g_keys.root = r >= 0 && r <= 3 ? kRoots[r] : KeyRoot::CurrentUser;
  return true;
}

// ---- the INI file

// Matched again at each call, so a file that appears later under another
// case is found.
std::string IniPath() { return platform::NativePath(g_keys.ini_name); }

bool IniReady(const char* message) {
  if (!g_keys.ini_open) ShowRuntimeError(message, false);
  return g_keys.ini_open;
}

constexpr const char* kIniNotRead = "Trying to read from undefined INI file";

// Before each change: the file as the step began kept, once a step.
void BeforeIniChange() {
  if (g_keys.ini_changed) return;
  if (g_keys.ini_undo == platform::kUntracked) g_keys.ini_undo = platform::TrackStepUndo(IniPath());
  platform::KeepStepStart(g_keys.ini_undo);
  g_keys.ini_changed = true;
}

// The INI file as it is now is whole; closed, nothing of it is kept.
void LetIniGo() {
  MarkIniWhole();
  platform::UntrackWrite(g_keys.ini_undo);
  g_keys.ini_undo = platform::kUntracked;
}

// One change of the INI file: the step's start kept before the step's first
// change, and the file's state after it recorded, so an end puts the step's
// start back only over the file as this run left it (another program's
// change since stays).
template <typename Change>
void ChangeIni(Change change) {
  BeforeIniChange();
  platform::NoteWriteUnderway(g_keys.ini_undo);
  const bool written = change();
  platform::NoteWrite(g_keys.ini_undo);
  if (!written) ShowRuntimeError("Error writing INI file.", false);
}

// A line break in a section, key or value would write a line of its own (a
// new section or key), so such a write is refused and reported; replacing the
// breaks would keep a value that reads back differently from what was written.
void WriteIniValue(const std::string& section, const std::string& key, const std::string& value) {
  if ((section + key + value).find_first_of("\r\n") != std::string::npos)
    return ShowRuntimeError("INI sections, keys and values cannot hold line breaks.", false);
  ChangeIni([&] { return platform::IniWriteValue(IniPath(), section, key, value); });
}

// General format with up to 15 significant digits and the user's decimal
// separator: "1.5", "1E20", "1E-5".
std::string IniRealText(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", x);
  std::string text;
  for (const char* p = buf; *p; ++p) {
    if (*p == '.') {
      text += platform::UserDecimalSeparator();
    } else if (*p == 'E') {
      text += 'E';
      if (p[1] == '+') ++p;
      if (p[1] == '-') text += *++p;
      while (p[1] == '0' && p[2] != '\0') ++p;  // no leading zeros in the exponent
    } else {
      text += *p;
    }
  }
  return text;
}

// Points and commas both separate the fraction; a minus anywhere negates the
// number (or, after the E, the exponent); any other character ends the scan.
double ParseIniReal(const std::string& text) {
  long double value = 0, scale = 1;
  long exponent = 0;
  bool point = false, in_exponent = false;
  int sign = 1, exponent_sign = 1;
  for (char c : text) {
    if (c == '.' || c == ',') {
      if (point || in_exponent) break;
      point = true;
    } else if (c == 'E' || c == 'e') {
      if (in_exponent) break;
      in_exponent = true;
    } else if (c == '-') {
      if (in_exponent) exponent_sign = -exponent_sign;
      else sign = -sign;
    } else if (c >= '0' && c <= '9') {
      int d = c - '0';
      if (in_exponent) {
        // Bounded so a long run of digits cannot overflow; the power is
        // already infinite or 0 far below this.
        if (exponent < 100000) exponent = exponent * 10 + d;
      } else if (point) {
        scale /= 10;
        value += d * scale;
      } else {
        value = value * 10 + d;
      }
    } else {
      break;
    }
  }
  if (value == 0) return 0;
  return double(sign * value * powl(10.0L, exponent_sign * exponent));
}

HANDLER(F_ini_open) {
  (void)result;
  const std::string& name = ArgString(args, 0);
  // In secure mode the name also passes the test every writer applies: no
  // drive prefix, control character or link out of the game's folder.
  if (name.find_first_of("\\/") != std::string::npos || SecureRefusesName(name)) {
    ShowRuntimeError("INI files must be located in the same directory as the program", false);
    return true;
  }
  LetIniGo();
  g_keys.ini_open = true;
  g_keys.ini_name = platform::CurrentFolder() + "/" + name;
  return true;
}

bool F_ini_close(CInstance*, CInstance*, int, RValue*, RValue&) {
  LetIniGo();
  g_keys.ini_open = false;
  g_keys.ini_name.clear();
  return true;
}

HANDLER(F_ini_read_string) {
  if (!IniReady(kIniNotRead)) return true;
  std::string value;
  if (!platform::IniReadValue(IniPath(), ArgString(args, 0), ArgString(args, 1), value)) value = ArgString(args, 2);
  SetResultString(result, value);
  return true;
}

HANDLER(F_ini_read_real) {
  if (!IniReady(kIniNotRead)) return true;
  std::string value;
  if (!platform::IniReadValue(IniPath(), ArgString(args, 0), ArgString(args, 1), value))
    value = IniRealText(ArgReal(args, 2));
  SetResultReal(result, ParseIniReal(value));
  return true;
}

HANDLER(F_ini_write_string) {
  (void)result;
  if (!IniReady("Trying to write to undefined INI file")) return true;
  WriteIniValue(ArgString(args, 0), ArgString(args, 1), ArgString(args, 2));
  return true;
}

HANDLER(F_ini_write_real) {
  (void)result;
  if (!IniReady("Trying to write to undefined INI file")) return true;
  WriteIniValue(ArgString(args, 0), ArgString(args, 1), IniRealText(ArgReal(args, 2)));
  return true;
}

HANDLER(F_ini_key_exists) {
  if (!IniReady(kIniNotRead)) return true;
  SetResultBool(result, platform::IniKeyExists(IniPath(), ArgString(args, 0), ArgString(args, 1)));
  return true;
}

HANDLER(F_ini_section_exists) {
  if (!IniReady(kIniNotRead)) return true;
  SetResultBool(result, platform::IniSectionHasKeys(IniPath(), ArgString(args, 0)));
  return true;
}

HANDLER(F_ini_key_delete) {
  (void)result;
  if (!IniReady("Trying to change undefined INI file")) return true;
  ChangeIni([&] { return platform::IniDeleteKey(IniPath(), ArgString(args, 0), ArgString(args, 1)); });
  return true;
}

HANDLER(F_ini_section_delete) {
  (void)result;
  if (!IniReady("Trying to change undefined INI file")) return true;
  ChangeIni([&] { return platform::IniDeleteSection(IniPath(), ArgString(args, 0)); });
  return true;
}

const RFunctionRow kRegistryRows[] = {
    {"registry_write_string", F_registry_write_string, 2, "name, str"},
    {"registry_write_real", F_registry_write_real, 2, "name, x"},
    {"registry_read_string", F_registry_read_string, 1, "name"},
    {"registry_read_real", F_registry_read_real, 1, "name"},
    {"registry_exists", F_registry_exists, 1, "name"},
    {"registry_write_string_ext", F_registry_write_string_ext, 3, "key, name, str"},
    {"registry_write_real_ext", F_registry_write_real_ext, 3, "key, name, x"},
    {"registry_read_string_ext", F_registry_read_string_ext, 2, "key, name"},
    {"registry_read_real_ext", F_registry_read_real_ext, 2, "key, name"},
    {"registry_exists_ext", F_registry_exists_ext, 2, "key, name"},
    {"registry_set_root", F_registry_set_root, 1, "root"},
    {"ini_open", F_ini_open, 1, "fname"},
    {"ini_close", F_ini_close, 0, ""},
    {"ini_read_string", F_ini_read_string, 3, "section, key, default"},
    {"ini_read_real", F_ini_read_real, 3, "section, key, default"},
    {"ini_write_string", F_ini_write_string, 3, "section, key, str"},
    {"ini_write_real", F_ini_write_real, 3, "section, key, x"},
    {"ini_key_exists", F_ini_key_exists, 2, "section, key"},
    {"ini_section_exists", F_ini_section_exists, 1, "section"},
    {"ini_key_delete", F_ini_key_delete, 2, "section, key"},
    {"ini_section_delete", F_ini_section_delete, 1, "section"},
};

}  // namespace

void MarkIniWhole() {
  if (!g_keys.ini_changed) return;
  platform::DropStepStart(g_keys.ini_undo);
  g_keys.ini_changed = false;
}

void ResetRegistryAndIni() {
  LetIniGo();
  g_keys = RegistryAndIniState{};
}

std::span<const RFunctionRow> FileRegistryRows() { return kRegistryRows; }
