// The file-backed key store that stands in for the Windows registry.
//
// Files live in $XDG_CONFIG_HOME/vantrel/ (default ~/.config/vantrel/), one per
// root: "HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg", "HKEY_CLASSES_ROOT.reg",
// "HKEY_USERS.reg". Each is text, one key block after another:
//
//   [Software\Vantrel\Version 8\Preferences]
//   "Warning"=dword:00000001
//   "Name"="text with \" and \\ escaped"
//   "Blob"=hex:01,ff,20
//
// A key line is the key path without leading backslash in brackets. A value
// line is the quoted value name (escapes \\ and \"), "=", then a string in
// quotes (escapes \\, \", \n, \r, \t), "dword:" with 8 hex digits, or "hex:"
// with comma-separated byte pairs. Key and value names match without regard to
// ASCII case. Lines that parse as nothing are ignored. Writers replace the
// whole file atomically (temporary file + rename) under an advisory lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class KeyRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

struct RKeyValue {
  enum Kind { String, Dword, Binary } kind = String;
  std::string text;             // String
  uint32_t dword = 0;           // Dword
  std::vector<uint8_t> bytes;   // Binary
};

// The folder of the store, without trailing slash.
std::string KeyStoreFolder();
std::string KeyStoreFile(KeyRoot root);

// Key paths may start with "\" and use either separator.
bool KeyStoreKeyExists(KeyRoot root, const std::string& key);
bool KeyStoreReadValue(KeyRoot root, const std::string& key, const std::string& name, RKeyValue& value);
// A value read as a Windows-style boolean: a DWORD or binary value that is
// not 0. False when the value is missing or of another kind.
bool KeyStoreReadBool(KeyRoot root, const std::string& key, const std::string& name, bool& value);

// Writers: each one reads the root's file, changes it and replaces it whole
// (temporary file + rename) while holding the store folder's lock, so a
// killed writer leaves the old or the new file and two processes writing at
// once both keep their values. The folder is made when missing. False when
// the file cannot be written or a name holds a line break.
bool KeyStoreCreateKey(KeyRoot root, const std::string& key);
// Creates the key as needed; replaces a value of the same name whatever its kind.
bool KeyStoreWriteValue(KeyRoot root, const std::string& key, const std::string& name, const RKeyValue& value);

// Parsing of one file's text, exposed for tests and for the writing side.
struct RKeyStoreEntry {
  std::string key;
  std::string name;
  RKeyValue value;
  bool key_only = false;  // the key's own line: it exists even without values
};
std::vector<RKeyStoreEntry> ParseKeyStoreText(const std::string& text);
// The inverse of ParseKeyStoreText: one block per key, in first-seen order,
// keys and value names merged without regard to case (the last value wins).
std::string FormatKeyStoreText(const std::vector<RKeyStoreEntry>& entries);
// Normalised key path: no leading or trailing separators, "\" separators.
std::string NormaliseKeyPath(const std::string& key);

}  // namespace platform
