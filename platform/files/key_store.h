// The file-backed key store that stands in for the Windows registry.
//
// Files live in $XDG_CONFIG_HOME/vantrel/ (default ~/.config/vantrel/), one per
// root: "HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg", "HKEY_CLASSES_ROOT.reg",
// "HKEY_USERS.reg". Each is text in the registry editor's export form, one
// key block after another:
//
//   [Software\Vantrel\Version 8\Preferences]
//   "Warning"=dword:00000001
//   "Name"="text with \" and \\ escaped"
//   "Blob"=hex:01,ff,20
//
// A key line is the key path in brackets, with or without the root's own name
// in front ("[HKEY_CURRENT_USER\Software\...]"); a block under another root's
// name belongs to that root and is not read here. A value line is the quoted
// value name (escapes \\ and \") or @ (the unnamed value), "=", then a string
// in quotes (escapes \\, \", \n, \r, \t), "dword:" with 1 to 8 hex digits, or
// "hex:" with comma-separated byte pairs, which may go on over lines that
// follow a trailing "\" and start with a blank. Blanks around the line and
// around "=" do not count, nor does the case of key and value names or of the
// type words. A file that starts with a UTF-16 byte-order mark is read and
// written in UTF-16; other files hold the runner's single-byte text.
//
// Writers change only the lines of the values and keys they write: every
// other line (comments, the editor's header, values of other types, lines
// this reader does not understand) stays byte for byte, and a new key takes
// the form of the file's first key line (with the root's name or without).
// Each write replaces the file atomically (temporary file + rename) under an
// advisory lock, waited for a bounded time. A store file that is not a
// regular file (a FIFO, a device, a folder) or is past the read limit (of
// bytes or of lines) is neither read nor written. A store file that is a
// symbolic link is read through it and written in place of its target, when
// that is a regular file of this user; else it is not written.
//
// Writes are held to a budget, so that no game can grow the file past what
// the store reads: a write that would make one key's lines, or the whole
// file, larger than its limit, or give the file more lines than the reader
// takes (and more than before), is refused, and so is a name longer than the
// registry takes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class KeyRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

struct RKeyValue {
  // Other: a value line whose name was read but whose value was not (a type
  // this store does not keep, or a damaged value); it exists, but no reader
  // takes its contents, and writers never write it.
  enum Kind { String, Dword, Binary, Other } kind = String;
  std::string text;             // String
  uint32_t dword = 0;           // Dword
  std::vector<uint8_t> bytes;   // Binary
};

struct RKeyStoreLimits {
  uint64_t key_bytes = uint64_t(16) << 20;     // the lines of one key
  uint64_t store_bytes = uint64_t(256) << 20;  // one root's file, as writes leave it
  // A file past this is not read: no write of the runner makes one, and
  // reading it would cost every game's start, and its first registry call,
  // more than any store the runner may write.
  uint64_t read_bytes = uint64_t(256) << 20;
  // The reader keeps a record of every line, many times the size of a short
  // one: a file of more line ends than this is not read.
  uint64_t read_lines = uint64_t(4) << 20;
  // The start-up pass: a line at least this long is first looked at by its
  // ends only, and the file is read this many bytes at a time.
  uint64_t long_line = uint64_t(256) << 10;
  uint64_t read_chunk = uint64_t(1) << 20;
};
// The limits of every store file; tests make them small. The read limit is
// held under 4 GiB.
void SetKeyStoreLimits(const RKeyStoreLimits& limits);
const RKeyStoreLimits& KeyStoreLimits();

// Whether the root's file is missing (no value at all), read, or there but
// not readable (not a regular file, past the read limit, no rights, or a
// link, or in a folder that is a link, that leads nowhere).
enum class KeyStoreFileState { Missing, Read, Unreadable };
KeyStoreFileState KeyStoreState(KeyRoot root);

// The folder of the store, without trailing slash.
std::string KeyStoreFolder();
std::string KeyStoreFile(KeyRoot root);

// Key paths may start with "\" and use either separator.
bool KeyStoreKeyExists(KeyRoot root, const std::string& key);
// The value of that name; its kind may be Other.
bool KeyStoreReadValue(KeyRoot root, const std::string& key, const std::string& name, RKeyValue& value);
// A value read as a Windows-style boolean: a DWORD, or a binary value with
// a byte that is not 0 among its first four, is true. False (and flag
// untouched) for a value of another kind.
bool KeyValueAsFlag(const RKeyValue& value, bool& flag);
// Whether a block of the key holds a line that is neither blank, a comment
// nor a value this reader understood the name of (such as Name=1).
bool KeyStoreKeyHasUnreadLines(KeyRoot root, const std::string& key);

// What start-up needs of one key, read in one pass over the file that keeps
// none of it: the file's state, whether the key exists, whether its blocks
// hold lines that cannot be read (as KeyStoreKeyHasUnreadLines), and the
// values of the names asked for that it holds. The answers are those of the
// functions above; the memory taken is that of the file's longest line.
struct RKeyStoreKeyScan {
  KeyStoreFileState state = KeyStoreFileState::Read;
  bool key_exists = false;
  bool has_unread_lines = false;
  std::vector<std::pair<std::string, RKeyValue>> values;
  // The value of that name; null when the key does not hold it.
  const RKeyValue* Find(const std::string& name) const;
};
RKeyStoreKeyScan KeyStoreScanKey(KeyRoot root, const std::string& key, const std::vector<std::string>& names);

// Writers: each one reads the root's file, changes it and replaces it whole
// (temporary file + rename) while holding the store folder's lock, so a
// killed writer leaves the old or the new file and two processes writing at
// once both keep their values. The folder is made when missing. False when
// the file cannot be read or written, the lock stays held elsewhere past the
// wait, the write is past the budget, the key path holds a line break, a
// name is past the registry's limits (a part of the key path past 255
// characters or the path past 512 parts, a value name past 16,383), or the
// file is a link to something other than a ".reg" file of this user; a
// refusal by the budget, the limits or the link is said on standard error,
// once for each reason in a process.
bool KeyStoreCreateKey(KeyRoot root, const std::string& key);
// Creates the key as needed; replaces a value of the same name whatever its kind.
bool KeyStoreWriteValue(KeyRoot root, const std::string& key, const std::string& name, const RKeyValue& value);

using RNamedKeyValues = std::vector<std::pair<std::string, RKeyValue>>;
// Gives the value of a name of the key as the file holds it at that moment.
using KeyValueReader = std::function<bool(const std::string& name, RKeyValue& value)>;
// One read-and-change of a key under the lock: change reads what it needs
// and returns the values to write, all of which go into one replacement of
// the file (none: the file stays as it is).
bool KeyStoreUpdateValues(KeyRoot root, const std::string& key,
                          const std::function<RNamedKeyValues(const KeyValueReader& read)>& change);

// What the reader takes from a file: a key's own line (it exists even
// without values) or a value, in file order.
struct RKeyStoreEntry {
  std::string key;
  std::string name;
  RKeyValue value;
  bool key_only = false;
};

// One store file as read, every line kept as it was; exposed for tests and
// the fuzz target. Lookups and changes take time linear in the file's size.
// Bytes of 4 GiB or more (never a store file: see the read limit) read as
// an empty file that is never changed.
class CKeyStoreText {
 public:
  explicit CKeyStoreText(std::string bytes, KeyRoot root = KeyRoot::CurrentUser);

  bool HasKey(const std::string& key) const;
  // The last value of that name in the key's blocks, as a later line wins.
  bool ReadValue(const std::string& key, const std::string& name, RKeyValue& value) const;
  bool HasUnreadLines(const std::string& key) const;
  std::vector<RKeyStoreEntry> Entries() const;

  // Adds an empty block for the key when it has none; true when added.
  bool AddKey(const std::string& key);
  // Replaces the line of the value that reads, or adds one after the last
  // value of the key's last block, or a new block at the end. False (and
  // nothing changes) for a key path with a line break or an Other value.
  bool SetValue(const std::string& key, const std::string& name, const RKeyValue& value);

  // The file's bytes: the lines read, as they were, with the changes.
  std::string Bytes() const;
  // The same bytes handed over in order, in pieces: lines that lie next to
  // each other in the file read go as one piece, so a large file unchanged
  // but for a few lines is a few pieces, never copied whole.
  void ForEachPiece(const std::function<void(std::string_view piece)>& take) const;
  size_t Size() const;
  // The bytes of the key's blocks, their key lines included.
  size_t KeyBytes(const std::string& key) const;

  enum class Encoding : uint8_t { Bytes, Utf16Le, Utf16Be };

 private:
  // One line, or one value continued over several lines. Records are small
  // and hold indices into the tables below: a store of 100,000 keys is read
  // for every write, and the memory a read touches is most of its cost.
  // Offsets into source_ take 32 bits: a store file is read only below the
  // read limit, far under 4 GiB. Every line of a store at its budget has a
  // record, so their size is most of what a parse costs beyond the file.
  struct RRecord {
    uint32_t begin = 0, size = 0;  // the raw bytes in source_, when owned < 0
    int32_t owned = -1;          // the raw bytes in owned_
    int32_t data = -1;           // Key: index in keys_; Value: index in values_
    enum Kind : uint8_t { Other, ForeignKey, Key, Value } kind = Other;
    bool unread = false;     // Other inside a read block: neither blank nor a comment
    bool blank = false;      // only blanks
    bool terminated = true;  // ends with a line end
  };
  // Text that is bytes of source_ when owned < 0, else texts_[owned].
  struct RTextSpan {
    uint32_t begin = 0, size = 0;
    int32_t owned = -1;
  };
  // A value line's name, and its text after "=" (read only when asked for).
  struct RValueLine {
    RTextSpan name, text;
  };

  void Parse();
  std::string_view RawOf(const RRecord& r) const;
  std::string_view KeyOf(const RRecord& r) const;
  const RValueLine& ValueOf(const RRecord& r) const { return values_[size_t(r.data)]; }
  std::string_view SpanText(const RTextSpan& span) const;
  std::string Encode(std::string_view text) const;  // one line, with its line end
  RRecord MakeLine(std::string_view text);
  void Insert(size_t at, RRecord record);
  std::string HeaderText(const std::string& key) const;

  std::string source_;
  KeyRoot root_;
  Encoding encoding_ = Encoding::Bytes;
  bool crlf_ = false;
  bool odd_ = false;  // UTF-16 with a trailing half unit: kept, never written
  bool rooted_ = false;  // the file's first key line names its root
  std::vector<RRecord> records_;
  std::vector<std::string> owned_;  // lines written by this object
  std::vector<RTextSpan> keys_;  // normalised paths, without the root's name
  std::vector<RValueLine> values_;
  std::vector<std::string> texts_;  // paths, names and value texts that are not bytes of source_
};

}  // namespace platform
