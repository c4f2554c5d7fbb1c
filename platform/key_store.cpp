/*
 * Reads and writes the key store's text files. Parsing turns a file into a flat list of entries:
 * one key-only entry per bracket line and one per value line. Lookups scan that list with ASCII
 * case-blind matches. Writers parse the file, change the list, format it back into key blocks and
 * replace the file while holding the folder lock. Reads go through one cached parse per root,
 * guarded by a mutex and matched on the file's device, inode, size and modification time. Each
 * write drops its root's cached parse before replacing the file.
 */
#include "platform/key_store.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/file_ops.h"

namespace platform {

namespace {

// Returns the value of one hex digit in either case, or -1 for any other character, so callers can
// reject malformed digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at line[i] == '"'; i ends past the closing quote.
bool ParseQuoted(const std::string& line, size_t& i, std::string& out) {
  if (i >= line.size() || line[i] != '"') return false;
  out.clear();
  for (++i; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      ++i;
      return true;
    }
    // A backslash takes the next character literally unless it is n, r or t. A backslash that ends
    // the line falls to the else branch, and the loop then ends without a closing quote.
    if (c == '\\' && i + 1 < line.size()) {
      char e = line[++i];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    } else {
      out += c;
    }
  }
  // Reached when the line ends before a closing quote, which rejects the whole line.
  return false;
}

// Returns false for a malformed value; v.kind may already be changed by then.
bool ParseValue(const std::string& rest, RKeyValue& v) {
  if (!rest.empty() && rest[0] == '"') {
    size_t i = 0;
    v.kind = RKeyValue::String;
    return ParseQuoted(rest, i, v.text);
  }
  if (rest.compare(0, 6, "dword:") == 0) {
    // Requires exactly eight hex digits after the six-character prefix, so "dword:0000001f" reads
    // as 31 and "dword:1f" is rejected.
    if (rest.size() != 14) return false;
    uint32_t d = 0;
    for (size_t i = 6; i < 14; ++i) {
      int h = HexValue(rest[i]);
      if (h < 0) return false;
      d = d << 4 | uint32_t(h);
    }
    v.kind = RKeyValue::Dword;
    v.dword = d;
    return true;
  }
  if (rest.compare(0, 4, "hex:") == 0) {
    v.kind = RKeyValue::Binary;
    v.bytes.clear();
    // Byte pairs may be separated by commas or not, so "hex:01,ff" and "hex:01ff" both give {0x01,
    // 0xff}. An odd digit count fails, and a bare "hex:" gives no bytes.
    for (size_t i = 4; i < rest.size();) {
      if (i + 1 >= rest.size()) return false;
      int hi = HexValue(rest[i]), lo = HexValue(rest[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v.bytes.push_back(uint8_t(hi << 4 | lo));
      i += 2;
      if (i < rest.size() && rest[i] == ',') ++i;
    }
    return true;
  }
  return false;
}

bool SameText(const std::string& a, const std::string& b) {
  // The length check comes first because strncasecmp only compares the first a.size() characters.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The last parse of each store file, with what identifies that version of
// the file: every write renames a new file over it, so a changed file has a
// new inode or time. Reads (a highscore table reads twenty values) then
// parse the file once, not once per value.
struct RParsedRoot {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  // -1 never equals a real file size, so a default entry never matches.
  off_t size = -1;
  struct timespec modified {};
  std::shared_ptr<const std::vector<RKeyStoreEntry>> entries;
  bool Matches(const std::string& file, const struct stat& st) const {
    return entries && file == path && st.st_dev == device && st.st_ino == inode && st.st_size == size &&
           st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
  }
};

std::mutex g_parsed_mutex;
// One slot per KeyRoot, indexed by the root's value modulo 4; g_parsed_mutex guards every slot.
RParsedRoot g_parsed[4];

// Our own writes drop the parse at once, so even a rewrite that keeps the
// size within one tick of the clock is read again.
void ForgetParsedRoot(KeyRoot root) {
  std::lock_guard<std::mutex> hold(g_parsed_mutex);
  g_parsed[size_t(root) % 4] = {};
}

// The entries of the root's store file; null when it cannot be read.
std::shared_ptr<const std::vector<RKeyStoreEntry>> LoadRoot(KeyRoot root) {
  std::string path = KeyStoreFile(root);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // A shared lock keeps a writer's rename from racing the read.
  flock(fd, LOCK_SH);
  struct stat st {};
  // The parse is cached only when fstat succeeded, since without it there is nothing to match a
  // later version against.
  const bool known = fstat(fd, &st) == 0;
  RParsedRoot& parsed = g_parsed[size_t(root) % 4];
  std::lock_guard<std::mutex> hold(g_parsed_mutex);
  if (known && parsed.Matches(path, st)) {
    flock(fd, LOCK_UN);
    close(fd);
    // Callers get a shared pointer, so the vector they scan stays alive even if another thread
    // replaces this slot.
    return parsed.entries;
  }
  std::vector<uint8_t> bytes;
  bool ok = ReadWholeFile(path, bytes);
  flock(fd, LOCK_UN);
  close(fd);
  if (!ok) return nullptr;
  auto entries = std::make_shared<const std::vector<RKeyStoreEntry>>(
      ParseKeyStoreText(std::string(bytes.begin(), bytes.end())));
  if (known) parsed = {path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, entries};
  return entries;
}

}  // namespace

// Turns forward slashes into backslashes and trims separators at both ends, so
// "/Software/Vantrel/" becomes "Software\Vantrel". Separators inside the path are kept as they
// are, and a path made only of separators gives "".
std::string NormaliseKeyPath(const std::string& key) {
  std::string k = key;
  for (char& c : k)
    if (c == '/') c = '\\';
  size_t a = k.find_first_not_of('\\');
  if (a == std::string::npos) return std::string();
  size_t b = k.find_last_not_of('\\');
  return k.substr(a, b - a + 1);
}

std::vector<RKeyStoreEntry> ParseKeyStoreText(const std::string& text) {
  std::vector<RKeyStoreEntry> entries;
  std::string key;
  bool have_key = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Moves past the newline. After a last line with no newline, pos becomes text.size() + 1 and
    // the loop ends.
    pos = end + 1;
    // Accepts CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      key = NormaliseKeyPath(line.substr(1, line.size() - 2));
      have_key = true;
      // A key with no values still exists: record it with an empty name.
      RKeyStoreEntry k;
      k.key = key;
      k.key_only = true;
      entries.push_back(std::move(k));
      continue;
    }
    // Skips value lines that come before any key line, blank lines, and lines that do not start
    // with a quote.
    if (!have_key || line.empty() || line[0] != '"') continue;
    size_t i = 0;
    RKeyStoreEntry e;
    e.key = key;
    // The '=' must follow the closing quote of the name directly, with no spaces between them.
    if (!ParseQuoted(line, i, e.name) || i >= line.size() || line[i] != '=') continue;
    if (!ParseValue(line.substr(i + 1), e.value)) continue;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string KeyStoreFolder() {
  std::string base = GetEnvironment("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is an absolute path. Otherwise the base is HOME/.config,
  // or ./.config when HOME is empty.
  if (base.empty() || base[0] != '/') {
    std::string home = GetEnvironment("HOME");
    base = (home.empty() ? std::string(".") : home) + "/.config";
  }
  return base + "/vantrel";
}

std::string KeyStoreFile(KeyRoot root) {
  static const char* const kNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                       "HKEY_USERS"};
  // The order of kNames must match the order of KeyRoot's enumerators.
  return KeyStoreFolder() + "/" + kNames[int(root)] + ".reg";
}

bool KeyStoreKeyExists(KeyRoot root, const std::string& key) {
  const auto entries = LoadRoot(root);
  if (!entries) return false;
  std::string k = NormaliseKeyPath(key);
  // Any entry of the key counts, whether it is the key-only entry or a value entry.
  for (const auto& e : *entries)
    if (SameText(e.key, k)) return true;
  return false;
}

bool KeyStoreReadValue(KeyRoot root, const std::string& key, const std::string& name, RKeyValue& value) {
  const auto entries = LoadRoot(root);
  if (!entries) return false;
  std::string k = NormaliseKeyPath(key);
  bool found = false;
  // The last line for a value wins, as a later write would.
  for (const auto& e : *entries)
    if (!e.key_only && SameText(e.key, k) && SameText(e.name, name)) {
      value = e.value;
      found = true;
    }
  return found;
}

bool KeyStoreReadBool(KeyRoot root, const std::string& key, const std::string& name, bool& value) {
  RKeyValue v;
  if (!KeyStoreReadValue(root, key, name, v)) return false;
  if (v.kind == RKeyValue::Dword) {
    value = v.dword != 0;
    return true;
  }
  // Only the first four bytes are checked, so hex:00,00,00,00,01 reads as false. A string value or
  // an empty binary value returns false.
  if (v.kind == RKeyValue::Binary && !v.bytes.empty()) {
    bool any = false;
    for (size_t i = 0; i < v.bytes.size() && i < 4; ++i) any = any || v.bytes[i] != 0;
    value = any;
    return true;
  }
  return false;
}

}  // namespace platform

namespace platform {

namespace {

// Writes the escapes that ParseQuoted reads back.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string FormatValue(const RKeyValue& v) {
  static const char kHex[] = "0123456789abcdef";
  if (v.kind == RKeyValue::String) return Quote(v.text);
  std::string out;
  if (v.kind == RKeyValue::Dword) {
    out = "dword:";
    // Writes eight lowercase digits, from the highest nibble to the lowest, so 31 becomes
    // "dword:0000001f".
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(v.dword >> shift) & 15];
    return out;
  }
  out = "hex:";
  for (size_t i = 0; i < v.bytes.size(); ++i) {
    if (i) out += ',';
    out += kHex[v.bytes[i] >> 4];
    out += kHex[v.bytes[i] & 15];
  }
  return out;
}

// Only key paths are checked, because they are written raw inside brackets. Quote escapes line
// breaks in value names.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Reads, changes and replaces the root's file under the folder lock; change
// returns false when the file needs no rewrite.
template <typename Change>
bool UpdateRoot(KeyRoot root, Change change) {
  std::string folder = KeyStoreFolder();
  if (!MakeFolders(folder)) return false;
  FolderLock lock(folder);
  std::vector<RKeyStoreEntry> entries;
  std::vector<uint8_t> bytes;
  // A missing or unreadable file starts from an empty list, so the first write creates it.
  if (ReadWholeFile(KeyStoreFile(root), bytes)) entries = ParseKeyStoreText(std::string(bytes.begin(), bytes.end()));
  // When change returns false, the result is true and the file is left untouched.
  if (!change(entries)) return true;
  std::string text = FormatKeyStoreText(entries);
  // The cached parse is dropped before the rename, so no reader keeps the old entries.
  ForgetParsedRoot(root);
  return WriteFileAtomically(KeyStoreFile(root), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

// Blocks and values are found by linear case-blind search. Each block keeps the spelling of the
// key as first seen. For values a=1, b=2, A=3 in one key, A=3 replaces a in its slot, and the
// block writes A=3 then b=2.
std::string FormatKeyStoreText(const std::vector<RKeyStoreEntry>& entries) {
  struct RKeyBlock {
    std::string key;
    // These point into entries, which outlives the loop that reads them.
    std::vector<const RKeyStoreEntry*> values;
  };
  std::vector<RKeyBlock> blocks;
  for (const auto& e : entries) {
    RKeyBlock* block = nullptr;
    for (auto& b : blocks)
      if (SameText(b.key, e.key)) block = &b;
    if (!block) {
      blocks.push_back({e.key, {}});
      block = &blocks.back();
    }
    if (e.key_only) continue;
    bool replaced = false;
    for (auto& v : block->values)
      if (SameText(v->name, e.name)) {
        v = &e;
        replaced = true;
      }
    if (!replaced) block->values.push_back(&e);
  }
  std::string text;
  for (const auto& b : blocks) {
    text += "[" + b.key + "]\n";
    for (const RKeyStoreEntry* v : b.values) text += Quote(v->name) + "=" + FormatValue(v->value) + "\n";
    // Each block ends with a blank line, which the parser skips.
    text += "\n";
  }
  return text;
}

bool KeyStoreCreateKey(KeyRoot root, const std::string& key) {
  std::string k = NormaliseKeyPath(key);
  if (HasLineBreak(k)) return false;
  return UpdateRoot(root, [&](std::vector<RKeyStoreEntry>& entries) {
    for (const auto& e : entries)
      if (SameText(e.key, k)) return false;
    RKeyStoreEntry e;
    e.key = k;
    e.key_only = true;
    entries.push_back(std::move(e));
    return true;
  });
}

bool KeyStoreWriteValue(KeyRoot root, const std::string& key, const std::string& name, const RKeyValue& value) {
  std::string k = NormaliseKeyPath(key);
  if (HasLineBreak(k)) return false;
  return UpdateRoot(root, [&](std::vector<RKeyStoreEntry>& entries) {
    RKeyStoreEntry e;
    e.key = k;
    e.name = name;
    e.value = value;
    // Appended last, so it wins over an older value of the same name.
    entries.push_back(std::move(e));
    return true;
  });
}

}  // namespace platform
