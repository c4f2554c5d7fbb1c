#include "platform/files/key_store.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/files/atomic_file.h"
#include "platform/text/cp1252.h"
#include "platform/files/file_ops.h"

namespace platform {

namespace {

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

const char* RootName(KeyRoot root) { return kRootNames[size_t(root) % 4]; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Two key paths alike but for case and the kind of separator.
bool SameKeyPath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(IsSeparator(a[i]) && IsSeparator(b[i])) && strncasecmp(&a[i], &b[i], 1) != 0) return false;
  return true;
}

// Without the blanks around it, and without a CR before the line's LF.
std::string_view Trim(std::string_view s) {
  size_t a = 0;
  while (a < s.size() && IsBlank(s[a])) ++a;
  size_t b = s.size();
  while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Reads a quoted string starting at s[i] == '"'; i ends past the closing quote.
bool ParseQuoted(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  out.clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    } else {
      out += c;
    }
  }
  return false;
}

// The value after "=", without the blanks around it.
bool ParseValue(std::string_view rest, RKeyValue& v) {
  if (!rest.empty() && rest[0] == '"') {
    size_t i = 0;
    std::string text;
    if (!ParseQuoted(rest, i, text) || i != rest.size()) return false;
    v.kind = RKeyValue::String;
    v.text = std::move(text);
    return true;
  }
  if (StartsWithNoCase(rest, "dword:")) {
    const std::string_view digits = Trim(rest.substr(6));
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t d = 0;
    for (char c : digits) {
      int h = HexValue(c);
      if (h < 0) return false;
      d = d << 4 | uint32_t(h);
    }
    v.kind = RKeyValue::Dword;
    v.dword = d;
    return true;
  }
  if (StartsWithNoCase(rest, "hex:")) {
    std::vector<uint8_t> bytes;
    std::string_view list = rest.substr(4);
    while (!Trim(list).empty()) {
      const size_t comma = list.find(',');
      const std::string_view item = Trim(list.substr(0, comma));
      if (item.empty() || item.size() > 2) return false;
      int b = 0;
      for (char c : item) {
        int h = HexValue(c);
        if (h < 0) return false;
        b = b << 4 | h;
      }
      bytes.push_back(uint8_t(b));
      if (comma == std::string_view::npos) break;
      list = list.substr(comma + 1);  // a comma after the last byte ends the list too
    }
    v.kind = RKeyValue::Binary;
    v.bytes = std::move(bytes);
    return true;
  }
  return false;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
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

// A value line's text after "=": what it holds, or a value of kind Other
// when this store does not read its type. Values are read only when asked
// for: a write goes through every line of the file and reads none of them.
RKeyValue ValueOfText(std::string_view text) {
  RKeyValue v;
  if (!ParseValue(text, v)) {
    v = RKeyValue();
    v.kind = RKeyValue::Other;
  }
  return v;
}

// Without the separators of either kind at its ends.
std::string_view TrimSeparators(std::string_view path) {
  size_t a = 0, b = path.size();
  while (a < b && IsSeparator(path[a])) ++a;
  while (b > a && IsSeparator(path[b - 1])) --b;
  return path.substr(a, b - a);
}

std::string WithBackslashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The first component of a normalised key path.
std::string_view FirstComponent(std::string_view key) { return key.substr(0, key.find('\\')); }

// A root's name as a key's first component ("HKEY_LOCAL_MACHINE\...").
bool IsRootName(std::string_view component) { return StartsWithNoCase(component, "HKEY_"); }

// The Windows-1252 byte of a code point; -1 when it has none.
int Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  for (int b = 0x80; b < 0xA0; ++b)
    if (Cp1252ToUnicode(static_cast<unsigned char>(b)) == cp) return b;
  return -1;
}

// The LF bytes of the range. Counted a block at a time into a byte, which
// the compiler does many bytes at once: a store at its budget is counted
// on every read and write, several times faster than byte by byte.
uint64_t CountLineEnds(const char* bytes, size_t size) {
  uint64_t total = 0;
  while (size > 0) {
    const size_t block = std::min<size_t>(size, 255);
    uint8_t in_block = 0;
    for (size_t i = 0; i < block; ++i) in_block = uint8_t(in_block + (bytes[i] == '\n'));
    total += in_block;
    bytes += block;
    size -= block;
  }
  return total;
}

struct RPhysicalLine {
  size_t begin = 0, end = 0;  // the raw bytes, line end included
  bool terminated = false;
};

constexpr size_t kNotInFile = std::string::npos;

enum class ELineKind : uint8_t { Other, ForeignKey, Key, Value };

// One line as the reader takes it, or one value continued over several
// lines. Its views are good only while the line is handed over; where they
// are bytes of the file their offsets in it are given too, so a parse that
// keeps the file keeps offsets, not copies.
struct RReadLine {
  RPhysicalLine raw;  // continuation lines included
  ELineKind kind = ELineKind::Other;
  bool unread = false;      // Other inside a read block: neither blank nor a comment
  bool blank = false;       // only blanks
  bool root_named = false;  // a key line whose path starts with a root's name
  std::string_view key;     // Key: the path without the root's name; may use '/'
  size_t key_at = kNotInFile;
  std::string_view name;  // Value: the name, unescaped
  size_t name_at = kNotInFile;
  std::string_view value;  // Value: the text after "=", continuation lines joined
  size_t value_at = kNotInFile;
};

// A quoted name starting at s[i] == '"', as ParseQuoted reads it; i ends
// past the closing quote. A name without escapes is a view of s (at is its
// offset in s), else it is unescaped into scratch.
bool ParseQuotedName(std::string_view s, size_t& i, std::string& scratch, std::string_view& name, size_t& at) {
  if (i >= s.size() || s[i] != '"') return false;
  const size_t open = i;
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == '"') {
      name = s.substr(open + 1, j - open - 1);
      at = open + 1;
      i = j + 1;
      return true;
    }
    if (s[j] == '\\' && j + 1 < s.size()) break;  // escaped: unescape it
  }
  at = kNotInFile;
  if (!ParseQuoted(s, i, scratch)) return false;
  name = scratch;
  return true;
}

// The whole file in memory, as the line reader reads it.
class CBytesWindow {
 public:
  static constexpr bool kStreams = false;
  explicit CBytesWindow(const std::string& bytes) : s_(bytes) {}
  bool Has(size_t i) const { return i < s_.size(); }
  unsigned char Byte(size_t i) const { return static_cast<unsigned char>(s_[i]); }
  std::string_view View(size_t begin, size_t size) const { return std::string_view(s_).substr(begin, size); }
  size_t Find(char c, size_t from) const { return s_.find(c, from); }
  size_t End() const { return s_.size(); }
  void Release(size_t) {}

 private:
  const std::string& s_;
};

// A file read as the line reader goes, into a buffer that holds the line
// being read and what follows it: the memory a scan takes is that of its
// longest line, not of the file. Views and bytes are good until the next
// call that reads on (Has or Find past what is held). Once reading has
// failed (an error, or the file past its limits) nothing more is held: the
// scan ends, and its answers are not used.
class CStreamWindow {
 public:
  static constexpr bool kStreams = true;
  CStreamWindow(int fd, const RKeyStoreLimits& limits)
      : fd_(fd),
        byte_limit_(limits.read_bytes),
        line_limit_(limits.read_lines),
        long_line_(std::max<size_t>(size_t(limits.long_line), 8)),
        chunk_(std::max<size_t>(size_t(limits.read_chunk), 1)) {}
  ~CStreamWindow() { std::free(buf_); }
  CStreamWindow(const CStreamWindow&) = delete;
  CStreamWindow& operator=(const CStreamWindow&) = delete;

  // A line at least this long is first looked at by this many bytes at
  // each end: at most a quarter of it, so that a key path seen between them
  // is at least half the line long.
  size_t LongLine() const { return long_line_; }
  size_t LongLineEnds() const { return std::min(kLongLineEnds, long_line_ / 4); }

  bool Has(size_t i) {
    if (Behind(i)) return false;
    while (i >= base_ + filled_)
      if (!Load()) return false;
    return true;
  }
  unsigned char Byte(size_t i) const { return static_cast<unsigned char>(buf_[i - base_]); }
  std::string_view View(size_t begin, size_t size) const { return std::string_view(buf_ + (begin - base_), size); }
  size_t Find(char c, size_t from) {
    if (Behind(from)) return std::string::npos;
    for (size_t at = from;;) {
      if (at < base_ + filled_) {
        const void* hit = memchr(buf_ + (at - base_), c, base_ + filled_ - at);
        if (hit) return base_ + size_t(static_cast<const char*>(hit) - buf_);
      }
      at = std::max(at, base_ + filled_);
      if (!Load()) return std::string::npos;
    }
  }
  // Whether the line from begin holds no line end within its first size
  // bytes (then they are held); reads no further than that.
  bool LongerThan(size_t begin, size_t size) {
    if (Behind(begin)) return false;
    Release(begin);
    for (size_t at = begin; at < begin + size;) {
      const size_t held = std::min(base_ + filled_, begin + size);
      if (at < held && memchr(buf_ + (at - base_), '\n', held - at)) return false;
      at = std::max(at, held);
      if (at < begin + size && !Load()) return false;
    }
    return true;
  }
  // Reads on from from to the next c without holding what it passes, but
  // its last tail_size bytes, which go to tail; the offset of c, or npos at
  // the end of the file.
  size_t SkipTo(char c, size_t from, std::string& tail, size_t tail_size) {
    tail.clear();
    if (Behind(from)) return std::string::npos;
    for (size_t at = from;;) {
      if (at < base_ + filled_) {
        const void* hit = memchr(buf_ + (at - base_), c, base_ + filled_ - at);
        if (hit) {
          const size_t found = base_ + size_t(static_cast<const char*>(hit) - buf_);
          const size_t first = std::max(from, found > tail_size ? found - tail_size : 0);
          tail.assign(View(first, found - first));
          return found;
        }
      }
      at = std::max(at, base_ + filled_);
      Release(std::max(from, at > tail_size ? at - tail_size : 0));
      if (!Load()) {
        const size_t first = std::max(from, End() > tail_size ? End() - tail_size : 0);
        tail.assign(View(first, End() - first));
        return std::string::npos;
      }
    }
  }
  // Reads again from begin, which may be before what was released. After
  // a failure nothing is read again: the window is left empty at begin.
  void Rewind(size_t begin) {
    base_ = keep_ = begin;
    filled_ = 0;
    if (failed_) return;
    done_ = false;
    if (lseek(fd_, off_t(begin), SEEK_SET) < 0) done_ = failed_ = true;
  }
  // Once reading has ended: the file's size.
  size_t End() const { return base_ + filled_; }
  // Bytes before this offset are not asked for again.
  void Release(size_t before) { keep_ = std::max(keep_, before); }
  // A read error, too little memory, or the file past its limits (of bytes
  // or of line ends).
  bool Failed() const { return failed_; }
  // Reads what is left, so that a file past its limits is seen as such.
  void ReadToEnd() {
    Release(End());
    while (Load()) Release(End());
  }

 private:
  static constexpr size_t kLongLineEnds = 4096;

  // Whether offset i lies before what is held, where nothing can be read
  // again: the scan cannot go on, and fails rather than read outside the
  // buffer.
  bool Behind(size_t i) {
    if (i >= base_) return false;
    done_ = failed_ = true;
    return true;
  }

  // Reads on behind what is held, first dropping what lies before keep_, or
  // making the buffer larger when all it holds is still needed. False at the
  // end of the file, on an error and past the limits. The buffer grows by
  // realloc, which moves the pages of a large block rather than copying them,
  // and is never cleared first: fresh memory is most of what a long line costs.
  bool Load() {
    if (done_) return false;
    const size_t drop = std::min(keep_ > base_ ? keep_ - base_ : 0, filled_);
    if (drop > 0) {
      memmove(buf_, buf_ + drop, filled_ - drop);
      filled_ -= drop;
      base_ += drop;
    }
    if (filled_ == capacity_) {
      const size_t grown = std::max(capacity_ * 2, chunk_);
      char* bigger = static_cast<char*>(std::realloc(buf_, grown));
      if (!bigger) {
        done_ = failed_ = true;
        return false;
      }
      buf_ = bigger;
      capacity_ = grown;
    }
    ssize_t n;
    do n = read(fd_, buf_ + filled_, capacity_ - filled_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      done_ = true;
      failed_ = n < 0;
      return false;
    }
    // Line ends are counted once, whatever is read again.
    const size_t fresh = std::min(size_t(n), base_ + filled_ + size_t(n) - std::min(counted_, base_ + filled_ + size_t(n)));
    line_ends_ += CountLineEnds(buf_ + filled_ + (size_t(n) - fresh), fresh);
    filled_ += size_t(n);
    counted_ = std::max(counted_, base_ + filled_);
    if (base_ + filled_ > byte_limit_ || line_ends_ > line_limit_) {  // grown since it was looked at
      done_ = failed_ = true;
      return false;
    }
    return true;
  }

  int fd_;
  uint64_t byte_limit_, line_limit_;
  size_t long_line_, chunk_;
  char* buf_ = nullptr;
  size_t capacity_ = 0;
  size_t base_ = 0;    // the file offset of buf_[0]
  size_t filled_ = 0;  // the bytes of buf_ that hold the file
  size_t keep_ = 0;
  size_t counted_ = 0;  // line ends are counted up to this offset
  uint64_t line_ends_ = 0;
  bool done_ = false, failed_ = false;
};

// Reads the lines of a store file of the given root from w, in order, and
// hands each to take. encoding and crlf are set from the file's first bytes
// and its first line end. A stream may pass a long line without holding it:
// skip(head, tail, in_block) is given its first and last bytes (without the
// line end) and says whether the line can be passed without being taken,
// setting in_block as the line would; else the line is read whole.
template <typename Window, typename Take, typename Skip>
void ReadLines(Window& w, KeyRoot root, CKeyStoreText::Encoding& encoding, bool& crlf, Take take, Skip skip) {
  using Encoding = CKeyStoreText::Encoding;
  encoding = Encoding::Bytes;
  if (w.Has(1) && w.Byte(0) == 0xFF && w.Byte(1) == 0xFE) encoding = Encoding::Utf16Le;
  if (w.Has(1) && w.Byte(0) == 0xFE && w.Byte(1) == 0xFF) encoding = Encoding::Utf16Be;
  const bool wide = encoding != Encoding::Bytes;
  const auto unit = [&](size_t i) -> char32_t {
    return encoding == Encoding::Utf16Le ? char32_t(w.Byte(i) | w.Byte(i + 1) << 8)
                                         : char32_t(w.Byte(i) << 8 | w.Byte(i + 1));
  };

  // The line that starts at begin, read whole; nothing before it is read again.
  const auto line_at = [&](size_t begin) {
    w.Release(begin);
    if (!wide) {
      const size_t lf = w.Find('\n', begin);
      return lf != std::string::npos ? RPhysicalLine{begin, lf + 1, true} : RPhysicalLine{begin, w.End(), false};
    }
    for (size_t i = begin == 0 ? 2 : begin; w.Has(i + 1); i += 2)
      if (unit(i) == '\n') return RPhysicalLine{begin, i + 2, true};
    return RPhysicalLine{begin, w.End(), false};
  };

  // The text of a line in the runner's single-byte form, without its LF;
  // lossy when a character has no such form. In a single-byte file it is
  // the file's own bytes, never copied: a line may be megabytes long.
  // text_origin: where text starts in the file's bytes when it is a view of
  // them (single-byte files), else npos.
  std::string decoded;
  std::string_view text;
  size_t text_origin = kNotInFile;
  const auto decode = [&](const RPhysicalLine& line, bool& lossy) {
    size_t begin = line.begin, end = line.end;
    text_origin = kNotInFile;
    if (!wide) {
      if (begin == 0 && w.Has(2) && w.Byte(0) == 0xEF && w.Byte(1) == 0xBB && w.Byte(2) == 0xBF) begin = 3;
      if (line.terminated) --end;
      text = w.View(begin, end > begin ? end - begin : 0);
      text_origin = begin;
      return;
    }
    decoded.clear();
    if (begin == 0) begin = 2;
    if (line.terminated) end -= 2;
    for (size_t i = begin; i < end; i += 2) {
      if (i + 1 >= end) {
        lossy = true;
        break;
      }
      char32_t cp = unit(i);
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < end && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
        i += 2;
      }
      const int b = Cp1252Byte(cp);
      if (b < 0) lossy = true;
      decoded += char(b < 0 ? '?' : b);
    }
    text = decoded;
  };
  // The offset in the file of a view of text, when text is the file's bytes.
  // A part that is not a view of text (an empty view made apart, such as
  // the key of a line that names only the root) has none: it is kept as a
  // text of its own.
  const auto origin_of = [&](std::string_view part) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(part.data()), base = reinterpret_cast<uintptr_t>(text.data());
    if (text_origin == kNotInFile || at < base || at - base + part.size() > text.size()) return kNotInFile;
    return text_origin + size_t(at - base);
  };

  bool seen_end = false;
  bool in_block = false;  // below a key line this file's root reads
  std::string name_scratch, joined, head, tail;
  for (size_t pos = 0; w.Has(pos);) {
    if constexpr (Window::kStreams) {
      if (!wide && pos > 0 && w.LongerThan(pos, w.LongLine())) {
        head.assign(w.View(pos, w.LongLineEnds()));
        const size_t lf = w.SkipTo('\n', pos, tail, w.LongLineEnds());
        if (skip(std::string_view(head), std::string_view(tail), in_block)) {
          pos = lf == std::string::npos ? w.End() : lf + 1;
          continue;
        }
        w.Rewind(pos);
        if (!w.Has(pos)) break;
      }
    }
    const RPhysicalLine line = line_at(pos);
    pos = line.end;
    bool lossy = false;
    decode(line, lossy);
    if (!seen_end && line.terminated) {
      crlf = !text.empty() && text.back() == '\r';
      seen_end = true;
    }
    RReadLine r;
    r.raw = line;
    const std::string_view t = Trim(text);
    r.blank = t.empty();
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      std::string_view key = TrimSeparators(t.substr(1, t.size() - 2));
      const std::string_view first = key.substr(0, key.find_first_of("\\/"));
      bool ours = !lossy;
      r.root_named = IsRootName(first);
      if (r.root_named) {
        ours = ours && SameText(first, RootName(root));
        key = first.size() < key.size() ? key.substr(first.size() + 1) : std::string_view();
      }
      r.kind = ours ? ELineKind::Key : ELineKind::ForeignKey;
      r.key = key;
      r.key_at = origin_of(key);
      in_block = ours;
    } else if (in_block && !t.empty() && (t[0] == '"' || t[0] == '@')) {
      size_t p = 0;
      bool named = true;
      if (t[0] == '@') {
        p = 1;  // the key's unnamed value
        r.name = std::string_view();
        r.name_at = kNotInFile;
      } else {
        named = ParseQuotedName(t, p, name_scratch, r.name, r.name_at);
        if (named && r.name_at != kNotInFile) r.name_at = origin_of(t.substr(r.name_at));
      }
      while (named && p < t.size() && IsBlank(t[p])) ++p;
      named = named && p < t.size() && t[p] == '=';
      const std::string_view value_view = named ? Trim(t.substr(p + 1)) : std::string_view();
      // The editor writes a long binary value over several lines, each but
      // the last ending in "\" and each after the first starting with blanks.
      // Such a value is joined into a string of its own; any other is a
      // part of the file's bytes, when they are single-byte text.
      const bool continued = named && StartsWithNoCase(value_view, "hex") && value_view.back() == '\\';
      if (continued) {
        // Reading on moves the line's bytes: keep the name.
        if (r.name.data() != name_scratch.data()) name_scratch.assign(r.name);
        r.name = name_scratch;
        joined.assign(value_view);
        while (!joined.empty() && joined.back() == '\\' && w.Has(pos)) {
          const RPhysicalLine next = line_at(pos);
          bool next_lossy = false;
          decode(next, next_lossy);
          if (text.empty() || !IsBlank(text[0])) break;
          lossy = lossy || next_lossy;
          joined.pop_back();
          joined += Trim(text);
          pos = next.end;
          r.raw.end = next.end;
          r.raw.terminated = next.terminated;
        }
      }
      if (named && !lossy) {
        r.kind = ELineKind::Value;
        r.value = continued ? std::string_view(joined) : value_view;
        r.value_at = continued ? kNotInFile : origin_of(value_view);
      } else {
        r.unread = true;
        r.name = std::string_view();
      }
    } else {
      r.unread = in_block && !t.empty() && t[0] != ';';
    }
    take(r);
  }
}

}  // namespace

// Normalised key path: no leading or trailing separators, "\" separators.
static std::string NormaliseKeyPath(const std::string& key) { return WithBackslashes(TrimSeparators(key)); }

// ---- one file

CKeyStoreText::CKeyStoreText(std::string bytes, KeyRoot root) : source_(std::move(bytes)), root_(root) { Parse(); }

void CKeyStoreText::Parse() {
  // A trailing half of a unit: lines written after it would be read out of
  // step, so such a file is kept as it is.
  const bool wide_mark = source_.size() >= 2 && ((static_cast<unsigned char>(source_[0]) == 0xFF &&
                                                  static_cast<unsigned char>(source_[1]) == 0xFE) ||
                                                 (static_cast<unsigned char>(source_[0]) == 0xFE &&
                                                  static_cast<unsigned char>(source_[1]) == 0xFF));
  odd_ = wide_mark && source_.size() % 2 != 0;
  if (source_.size() > UINT32_MAX) {  // past what the records can point at
    odd_ = true;
    return;
  }
  // Room for every line at once: growing the tables step by step would copy
  // them and touch fresh memory at each step.
  const size_t line_count = size_t(CountLineEnds(source_.data(), source_.size())) + 1;
  records_.reserve(line_count);
  keys_.reserve(line_count / 2 + 1);
  values_.reserve(line_count + 1);
  bool seen_key = false;
  // A text kept as the file's bytes when it is them, else as a string of its own.
  const auto span_of = [&](std::string_view text, size_t at) {
    RTextSpan span;
    if (at != kNotInFile) {
      span.begin = uint32_t(at);
      span.size = uint32_t(text.size());
    } else {
      span.owned = int32_t(texts_.size());
      texts_.emplace_back(text);
    }
    return span;
  };
  CBytesWindow window(source_);
  ReadLines(window, root_, encoding_, crlf_, [&](const RReadLine& line) {
    RRecord r;
    r.begin = uint32_t(line.raw.begin);
    r.size = uint32_t(line.raw.end - line.raw.begin);
    r.terminated = line.raw.terminated;
    r.blank = line.blank;
    r.unread = line.unread;
    if (line.kind == ELineKind::Key || line.kind == ELineKind::ForeignKey) {
      if (!seen_key) rooted_ = line.root_named;
      seen_key = true;
      r.kind = RRecord::ForeignKey;
    }
    if (line.kind == ELineKind::Key) {
      // Keys are compared in their normalised form, with "\" separators.
      const bool normal = line.key.find('/') == std::string_view::npos;
      r.kind = RRecord::Key;
      r.data = int32_t(keys_.size());
      keys_.push_back(normal ? span_of(line.key, line.key_at) : span_of(WithBackslashes(line.key), kNotInFile));
    } else if (line.kind == ELineKind::Value) {
      r.kind = RRecord::Value;
      r.data = int32_t(values_.size());
      values_.push_back({span_of(line.name, line.name_at), span_of(line.value, line.value_at)});
    }
    records_.push_back(r);
  }, [](std::string_view, std::string_view, bool&) { return false; });
}

std::string_view CKeyStoreText::SpanText(const RTextSpan& span) const {
  return span.owned >= 0 ? std::string_view(texts_[size_t(span.owned)])
                         : std::string_view(source_).substr(span.begin, span.size);
}

std::string_view CKeyStoreText::KeyOf(const RRecord& r) const { return SpanText(keys_[size_t(r.data)]); }

std::string_view CKeyStoreText::RawOf(const RRecord& r) const {
  return r.owned >= 0 ? std::string_view(owned_[size_t(r.owned)]) : std::string_view(source_).substr(r.begin, r.size);
}

std::string CKeyStoreText::Encode(std::string_view text) const {
  std::string line(text);
  if (crlf_) line += '\r';
  line += '\n';
  if (encoding_ == Encoding::Bytes) return line;
  std::string wide;
  wide.reserve(line.size() * 2);
  for (unsigned char c : line) {
    const char32_t u = Cp1252ToUnicode(c);
    const char lo = char(u & 0xFF), hi = char(u >> 8);
    if (encoding_ == Encoding::Utf16Le) {
      wide += lo;
      wide += hi;
    } else {
      wide += hi;
      wide += lo;
    }
  }
  return wide;
}

CKeyStoreText::RRecord CKeyStoreText::MakeLine(std::string_view text) {
  RRecord r;
  r.owned = int32_t(owned_.size());
  owned_.push_back(Encode(text));
  r.blank = Trim(text).empty();
  return r;
}

void CKeyStoreText::Insert(size_t at, RRecord record) {
  if (at > 0 && !records_[at - 1].terminated) {
    RRecord& before = records_[at - 1];
    std::string raw(RawOf(before));
    raw += Encode("");
    before.owned = int32_t(owned_.size());
    owned_.push_back(std::move(raw));
    before.terminated = true;
  }
  records_.insert(records_.begin() + long(at), record);
}

std::string CKeyStoreText::HeaderText(const std::string& key) const {
  // A key whose first part looks like a root's name gets this root's name
  // in front, or the reader would take it for a block of that other root; so
  // does every key of a file whose keys carry it, as the editor's import
  // needs it there.
  if (rooted_ || IsRootName(FirstComponent(key))) return "[" + std::string(RootName(root_)) + "\\" + key + "]";
  return "[" + key + "]";
}

bool CKeyStoreText::HasKey(const std::string& key) const {
  const std::string k = NormaliseKeyPath(key);
  for (const RRecord& r : records_)
    if (r.kind == RRecord::Key && SameText(KeyOf(r), k)) return true;
  return false;
}

bool CKeyStoreText::ReadValue(const std::string& key, const std::string& name, RKeyValue& value) const {
  const std::string k = NormaliseKeyPath(key);
  bool in_key = false;
  const RValueLine* found = nullptr;
  for (const RRecord& r : records_) {
    if (r.kind == RRecord::Key || r.kind == RRecord::ForeignKey) {
      in_key = r.kind == RRecord::Key && SameText(KeyOf(r), k);
    } else if (in_key && r.kind == RRecord::Value && SameText(SpanText(ValueOf(r).name), name)) {
      found = &ValueOf(r);
    }
  }
  if (found) value = ValueOfText(SpanText(found->text));
  return found != nullptr;
}

bool CKeyStoreText::HasUnreadLines(const std::string& key) const {
  const std::string k = NormaliseKeyPath(key);
  bool in_key = false;
  for (const RRecord& r : records_) {
    if (r.kind == RRecord::Key || r.kind == RRecord::ForeignKey)
      in_key = r.kind == RRecord::Key && SameText(KeyOf(r), k);
    else if (in_key && r.unread)
      return true;
  }
  return false;
}

std::vector<RKeyStoreEntry> CKeyStoreText::Entries() const {
  std::vector<RKeyStoreEntry> entries;
  std::string_view key;
  bool in_key = false;
  for (const RRecord& r : records_) {
    if (r.kind == RRecord::Key) {
      key = KeyOf(r);
      in_key = true;
      RKeyStoreEntry e;
      e.key = key;
      e.key_only = true;
      entries.push_back(std::move(e));
    } else if (r.kind == RRecord::Value && in_key) {
      entries.push_back({std::string(key), std::string(SpanText(ValueOf(r).name)), ValueOfText(SpanText(ValueOf(r).text)), false});
    }
  }
  return entries;
}

bool CKeyStoreText::AddKey(const std::string& key) {
  const std::string k = NormaliseKeyPath(key);
  if (odd_ || HasLineBreak(k) || HasKey(k)) return false;
  if (!records_.empty() && !records_.back().blank) Insert(records_.size(), MakeLine(""));
  RRecord header = MakeLine(HeaderText(k));
  header.kind = RRecord::Key;
  header.data = int32_t(keys_.size());
  RTextSpan name;
  name.owned = int32_t(texts_.size());
  texts_.push_back(k);
  keys_.push_back(name);
  Insert(records_.size(), header);
  return true;
}

bool CKeyStoreText::SetValue(const std::string& key, const std::string& name, const RKeyValue& value) {
  const std::string k = NormaliseKeyPath(key);
  if (odd_ || value.kind == RKeyValue::Other || HasLineBreak(k)) return false;
  constexpr size_t kNone = size_t(-1);
  size_t found = kNone, block_end = kNone;
  bool in_key = false;
  for (size_t i = 0; i < records_.size(); ++i) {
    const RRecord& r = records_[i];
    if (r.kind == RRecord::Key || r.kind == RRecord::ForeignKey) {
      in_key = r.kind == RRecord::Key && SameText(KeyOf(r), k);
      if (in_key) block_end = i;
    } else if (in_key && r.kind == RRecord::Value) {
      block_end = i;
      if (SameText(SpanText(ValueOf(r).name), name)) found = i;
    }
  }
  RValueLine written;
  written.name.owned = int32_t(texts_.size());
  texts_.push_back(name);
  written.text.owned = int32_t(texts_.size());
  texts_.push_back(FormatValue(value));
  RRecord line = MakeLine(Quote(name) + "=" + texts_.back());
  line.kind = RRecord::Value;
  line.data = int32_t(values_.size());
  values_.push_back(std::move(written));
  if (found != kNone) {
    records_[found] = line;
  } else if (block_end != kNone) {
    Insert(block_end + 1, line);
  } else {
    AddKey(k);
    Insert(records_.size(), line);
  }
  return true;
}

size_t CKeyStoreText::Size() const {
  size_t total = 0;
  for (const RRecord& r : records_) total += RawOf(r).size();
  return total;
}

size_t CKeyStoreText::KeyBytes(const std::string& key) const {
  const std::string k = NormaliseKeyPath(key);
  size_t total = 0;
  bool in_key = false;
  for (const RRecord& r : records_) {
    if (r.kind == RRecord::Key || r.kind == RRecord::ForeignKey) in_key = r.kind == RRecord::Key && SameText(KeyOf(r), k);
    if (in_key) total += RawOf(r).size();
  }
  return total;
}

std::string CKeyStoreText::Bytes() const {
  std::string out;
  out.reserve(Size());
  ForEachPiece([&](std::string_view piece) { out += piece; });
  return out;
}

void CKeyStoreText::ForEachPiece(const std::function<void(std::string_view piece)>& take) const {
  size_t begin = 0, end = 0;  // the run of source_ not yet handed over
  for (const RRecord& r : records_) {
    if (r.owned < 0 && r.begin == end) {
      end += r.size;
      continue;
    }
    if (end > begin) take(std::string_view(source_).substr(begin, end - begin));
    if (r.owned >= 0) {
      take(owned_[size_t(r.owned)]);
      begin = end = 0;
    } else {
      begin = r.begin;
      end = size_t(r.begin) + r.size;
    }
  }
  if (end > begin) take(std::string_view(source_).substr(begin, end - begin));
}

// ---- the files of the store

namespace {

enum class EStoreFile { Missing, Read, Refused };

// The limits of every store file. A file past the read limit is not read
// (nor, so, replaced): reading it would take memory without bound. Writes
// keep the file within it.
RKeyStoreLimits g_limits;

// The line ends the reader makes records for (bytes of 10, as it reserves
// them, so also in UTF-16 files).
uint64_t LineEnds(std::string_view bytes) { return CountLineEnds(bytes.data(), bytes.size()); }

// Whether the path, or a folder on the way to it, is a link that leads
// nowhere (into a repository of settings on a drive that is not mounted):
// the store may well be behind it, so it is there but cannot be read, not
// missing. The nearest name on the way that exists decides.
bool BehindALinkToNothing(std::string path) {
  while (true) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) return S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    path.resize(slash);
  }
}

// What a store file that could not be opened or looked at (errno says why)
// counts as: missing only when there is plainly nothing at its name.
EStoreFile NotOpened(const std::string& path) {
  const int error = errno;
  return (error == ENOENT || error == ENOTDIR) && !BehindALinkToNothing(path) ? EStoreFile::Missing
                                                                                 : EStoreFile::Refused;
}

// Opens the file without blocking (a FIFO in its place would block open()
// until a writer came); fd is open only when the file is one to read: a
// regular file within the read limit, which st then describes. No lock:
// writers replace the file by a rename, so a read sees the old or the new
// file whole.
EStoreFile OpenStoreFile(const std::string& path, int& fd, struct stat& st) {
  fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return NotOpened(path);
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= g_limits.read_bytes)
    return EStoreFile::Read;
  close(fd);
  fd = -1;
  return EStoreFile::Refused;
}

// Reads the store file whole. The bytes are read straight into their
// string, whose size the file gives, so a large store is copied once.
EStoreFile ReadStoreFile(const std::string& path, std::string& bytes, struct stat& st) {
  bytes.clear();
  int fd = -1;
  EStoreFile result = OpenStoreFile(path, fd, st);
  if (result != EStoreFile::Read) return result;
  const uint64_t limit = g_limits.read_bytes;
  // One byte past the size, to see a file that has grown since fstat.
  size_t got = 0, room = size_t(st.st_size) + 1;
  bytes.resize(room);
  while (true) {
    if (got == room) {
      room = std::min<size_t>(room * 2, size_t(limit) + 1);
      bytes.resize(room);
    }
    const ssize_t n = read(fd, bytes.data() + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = EStoreFile::Refused;
    if (n <= 0) break;
    got += size_t(n);
    if (got > limit) {  // grown since fstat
      result = EStoreFile::Refused;
      break;
    }
  }
  bytes.resize(got);
  close(fd);
  if (result == EStoreFile::Read && LineEnds(bytes) > g_limits.read_lines) result = EStoreFile::Refused;
  return result;
}

// The last parse of each store file, or the verdict that it cannot be read,
// with what identifies that version of the file: every write renames a new
// file over it, so a changed file has a new inode or time, and a change of
// its rights a new status-change time. Reads (a highscore table reads
// twenty values) then parse the file once, not once per value, and a file
// refused after it was read through (past the line limit, say) is not read
// again at every call while it stays as it is.
struct RParsedRoot {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  struct timespec modified {}, changed {};
  std::shared_ptr<const CKeyStoreText> text;
  bool refused = false;
  RParsedRoot() = default;
  RParsedRoot(std::string file, const struct stat& st, std::shared_ptr<const CKeyStoreText> parsed)
      : path(std::move(file)), device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim),
        changed(st.st_ctim), text(std::move(parsed)), refused(text == nullptr) {}
  bool Matches(const std::string& file, const struct stat& st) const {
    return (text || refused) && file == path && st.st_dev == device && st.st_ino == inode && st.st_size == size &&
           SameTime(st.st_mtim, modified) && SameTime(st.st_ctim, changed);
  }
  static bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

// Why the store refused a write, beyond what the game is told.
enum class ERefusal { KeyName, ValueName, KeyBudget, FileBudget, LineBudget, LinkTarget, Count };

// The store's state: the last parse of each root's file, under one lock (a
// cache that checks each file before it answers from it), and the reasons
// for refused writes already said on standard error, each said once for the
// process, however often a game tries again. Neither is run-time state of a
// game, so nothing resets them.
struct KeyStoreState {
  std::mutex mutex;
  RParsedRoot parsed[4];
  bool said[size_t(ERefusal::Count)] = {};
};
KeyStoreState g_key_store;

// A limit in the units people set it in.
std::string SizeText(uint64_t bytes) {
  if (bytes >= (uint64_t(1) << 20) && bytes % (uint64_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// Says on standard error why a write was refused, the first time that reason
// comes up; the game itself is told as for any failed write.
void SayRefusal(ERefusal reason, KeyRoot root) {
  {
    std::lock_guard<std::mutex> hold(g_key_store.mutex);
    if (std::exchange(g_key_store.said[size_t(reason)], true)) return;
  }
  std::string why;
  switch (reason) {
    case ERefusal::KeyName: why = "a key's name has a part longer than 255 characters, or more than 512 parts"; break;
    case ERefusal::ValueName: why = "a value's name is longer than 16,383 characters"; break;
    case ERefusal::KeyBudget: why = "it would take one key's lines past " + SizeText(g_limits.key_bytes); break;
    case ERefusal::FileBudget:
      why = "it would take the file past " + SizeText(g_limits.store_bytes) + ", which all games share";
      break;
    case ERefusal::LineBudget:
      why = "it would take the file past " + std::to_string(g_limits.read_lines) + " lines, which all games share";
      break;
    case ERefusal::LinkTarget: why = "it is a link to something other than a \".reg\" file of this user"; break;
    case ERefusal::Count: break;
  }
  std::fprintf(stderr,
               "A write to the settings file %s is refused: %s (said once; later writes refused for this reason "
               "are not said).\n",
               KeyStoreFile(root).c_str(), why.c_str());
}

// Our own writes drop the parse at once, so even a rewrite that keeps the
// size within one tick of the clock is read again.
void ForgetParsedRoot(KeyRoot root) {
  std::lock_guard<std::mutex> hold(g_key_store.mutex);
  g_key_store.parsed[size_t(root) % 4] = {};
}

// Whether the root's file was refused as it still is: reading it through
// again would only refuse it again.
bool RefusedAsItIs(KeyRoot root) {
  const std::string path = KeyStoreFile(root);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> hold(g_key_store.mutex);
  const RParsedRoot& parsed = g_key_store.parsed[size_t(root) % 4];
  return parsed.refused && parsed.Matches(path, st);
}

// A write found the root's file (a link's target, which st describes, or
// the file itself) one that cannot be read.
void RememberRefusal(KeyRoot root, const struct stat& st) {
  std::lock_guard<std::mutex> hold(g_key_store.mutex);
  g_key_store.parsed[size_t(root) % 4] = RParsedRoot(KeyStoreFile(root), st, nullptr);
}

// The root's store file as read; null when it is missing or cannot be read,
// which state tells apart.
std::shared_ptr<const CKeyStoreText> LoadRoot(KeyRoot root, EStoreFile* state = nullptr) {
  EStoreFile ignored;
  EStoreFile& result = state ? *state : ignored;
  const std::string path = KeyStoreFile(root);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    result = NotOpened(path);
    return nullptr;
  }
  result = EStoreFile::Refused;
  if (!S_ISREG(st.st_mode) || uint64_t(st.st_size) > g_limits.read_bytes) return nullptr;
  RParsedRoot& parsed = g_key_store.parsed[size_t(root) % 4];
  {
    std::lock_guard<std::mutex> hold(g_key_store.mutex);
    if (parsed.Matches(path, st)) {
      result = parsed.refused ? EStoreFile::Refused : EStoreFile::Read;
      return parsed.text;
    }
    // Stale: let it go before the new file is read, so a large store is
    // not held twice (a caller still using it keeps its own reference).
    parsed = {};
  }
  std::string bytes;
  result = ReadStoreFile(path, bytes, st);
  if (result == EStoreFile::Missing) return nullptr;
  std::shared_ptr<const CKeyStoreText> text;
  if (result == EStoreFile::Read) text = std::make_shared<const CKeyStoreText>(std::move(bytes), root);
  std::lock_guard<std::mutex> hold(g_key_store.mutex);
  parsed = RParsedRoot(path, st, text);
  return text;
}

// The file a write of the store file at path replaces: the file itself, or
// the target of a link there when that is a regular ".reg" file of this user
// (a store kept in a repository of settings). A link to anything else is
// never written: the store would end up with a copy of a foreign file, or a
// write in place of a file that is no store.
bool WriteTargetOf(const std::string& path, std::string& target) {
  struct stat st {};
  target = path;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) && stat(resolved, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_uid == geteuid() && EndsWithNoCase(resolved, ".reg")) {
    target = resolved;
    return true;
  }
  return false;
}

// The size of a file as the budget counts it.
struct RStoreSize {
  size_t key_bytes = 0, bytes = 0;
  uint64_t lines = 0;
};

// Whether a change from before to after stays within the budget; one that
// leaves the file no larger always does. A change past it is said.
bool WithinBudget(KeyRoot root, const RStoreSize& before, const RStoreSize& after) {
  const bool key_ok = after.key_bytes <= before.key_bytes || after.key_bytes <= g_limits.key_bytes;
  const bool file_ok = after.bytes <= before.bytes || after.bytes <= g_limits.store_bytes;
  const bool lines_ok = after.lines <= before.lines || after.lines <= g_limits.read_lines;
  if (!key_ok) SayRefusal(ERefusal::KeyBudget, root);
  else if (!file_ok) SayRefusal(ERefusal::FileBudget, root);
  else if (!lines_ok) SayRefusal(ERefusal::LineBudget, root);
  return key_ok && file_ok && lines_ok;
}

// What a value's line takes at least, as FormatValue and Quote write it.
size_t LineSizeAtLeast(const std::string& name, const RKeyValue& value) {
  const size_t data = value.kind == RKeyValue::String   ? value.text.size() + 2
                      : value.kind == RKeyValue::Binary ? value.bytes.size() * 3 + 3
                                                        : 14;
  return name.size() + 3 + data;
}

// The registry's own limits on names: a part of a key's path at most 255
// characters and a path at most 512 parts deep, a value's name at most
// 16,383 characters. Without them a single name could take a store's whole
// budget, and every game would pay for reading it at each start.
constexpr size_t kKeyPartLimit = 255, kKeyDepthLimit = 512, kValueNameLimit = 16383;

bool KeyNameWithinLimits(KeyRoot root, const std::string& key) {
  const std::string_view path = TrimSeparators(key);
  size_t parts = 0, part = 0;
  for (char c : path) {
    if (!IsSeparator(c)) {
      ++part;
    } else {
      ++parts;
      part = 0;
    }
    if (part > kKeyPartLimit) break;
  }
  if (part <= kKeyPartLimit && parts + 1 <= kKeyDepthLimit) return true;
  SayRefusal(ERefusal::KeyName, root);
  return false;
}

bool ValueNameWithinLimits(KeyRoot root, const std::string& name) {
  if (name.size() <= kValueNameLimit) return true;
  SayRefusal(ERefusal::ValueName, root);
  return false;
}

// Reads, changes and replaces the root's file under the folder lock; change
// returns false when the file needs no rewrite. A file that cannot be read
// is never replaced: what it holds would be lost.
template <typename Change>
bool UpdateRoot(KeyRoot root, const std::string& key, Change change) {
  const std::string folder = KeyStoreFolder();
  if (!MakeFolders(folder)) return false;
  FolderLock lock(folder);
  if (lock.GaveUp()) return false;
  std::string path;
  if (!WriteTargetOf(KeyStoreFile(root), path)) {
    SayRefusal(ERefusal::LinkTarget, root);
    return false;
  }
  if (RefusedAsItIs(root)) return false;
  // The last parse is stale once this write is done: let it go now, so a
  // large store is not held twice while it is read again.
  ForgetParsedRoot(root);
  std::string bytes;
  struct stat st {};
  if (ReadStoreFile(path, bytes, st) == EStoreFile::Refused) {
    RememberRefusal(root, st);
    return false;
  }
  RStoreSize before{0, bytes.size(), LineEnds(bytes)};
  CKeyStoreText text(std::move(bytes), root);
  before.key_bytes = text.KeyBytes(key);
  bool ok = true;
  if (!change(text, ok)) return ok;
  // The new file is written from the parse in pieces, never copied whole.
  RStoreSize after{text.KeyBytes(key), 0, 0};
  text.ForEachPiece([&](std::string_view piece) {
    after.bytes += piece.size();
    after.lines += LineEnds(piece);
  });
  if (!WithinBudget(root, before, after)) return false;
  ForgetParsedRoot(root);
  AtomicFileWriter out;
  bool written = out.Begin(path);
  text.ForEachPiece([&](std::string_view piece) { written = written && out.Write(piece.data(), piece.size()); });
  return written && out.Commit();
}

}  // namespace

const RKeyStoreLimits& KeyStoreLimits() { return g_limits; }

void SetKeyStoreLimits(const RKeyStoreLimits& limits) {
  g_limits = limits;
  g_limits.read_bytes = std::min<uint64_t>(limits.read_bytes, UINT32_MAX);
  // What was read or refused under other limits is judged again.
  for (int root = 0; root < 4; ++root) ForgetParsedRoot(KeyRoot(root));
}

KeyStoreFileState KeyStoreState(KeyRoot root) {
  EStoreFile state = EStoreFile::Missing;
  LoadRoot(root, &state);
  return state == EStoreFile::Read      ? KeyStoreFileState::Read
         : state == EStoreFile::Missing ? KeyStoreFileState::Missing
                                        : KeyStoreFileState::Unreadable;
}

std::string KeyStoreFolder() {
  std::string base = GetEnvironment("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = GetEnvironment("HOME");
    base = (home.empty() ? std::string(".") : home) + "/.config";
  }
  return base + "/vantrel";
}

std::string KeyStoreFile(KeyRoot root) { return KeyStoreFolder() + "/" + RootName(root) + ".reg"; }

bool KeyStoreKeyExists(KeyRoot root, const std::string& key) {
  const auto text = LoadRoot(root);
  return text && text->HasKey(key);
}

bool KeyStoreReadValue(KeyRoot root, const std::string& key, const std::string& name, RKeyValue& value) {
  const auto text = LoadRoot(root);
  return text && text->ReadValue(key, name, value);
}

bool KeyValueAsFlag(const RKeyValue& v, bool& flag) {
  if (v.kind == RKeyValue::Dword) {
    flag = v.dword != 0;
    return true;
  }
  if (v.kind == RKeyValue::Binary && !v.bytes.empty()) {
    bool any = false;
    for (size_t i = 0; i < v.bytes.size() && i < 4; ++i) any = any || v.bytes[i] != 0;
    flag = any;
    return true;
  }
  return false;
}

bool KeyStoreKeyHasUnreadLines(KeyRoot root, const std::string& key) {
  const auto text = LoadRoot(root);
  return text && text->HasUnreadLines(key);
}

const RKeyValue* RKeyStoreKeyScan::Find(const std::string& name) const {
  for (const auto& [found, value] : values)
    if (SameText(found, name)) return &value;
  return nullptr;
}

namespace {

// Whether a scan of one key may pass a long line, known by its first bytes
// (head) and last (tail), without reading it whole: a key line, of which
// only its root counts, as its path is far longer than any key asked for
// (in_key and in_block become what it makes them); outside the key's
// blocks, a value line that does not go on over the next lines, or any
// other line; and inside them, a line that is no value (unread says
// whether it is one the reader cannot read, as a comment is not). False
// where the ends do not tell: the line is then read whole.
bool PassLongLine(std::string_view head, std::string_view tail, KeyRoot root, bool& in_key, bool& in_block,
                  bool& unread) {
  const size_t front = head.find_first_not_of(" \t"), back = tail.find_last_not_of(" \t\r");
  if (front == std::string_view::npos || back == std::string_view::npos) return false;
  if (head[front] == '[' && tail[back] == ']') {
    const size_t path = head.find_first_not_of("\\/", front + 1);
    if (path == std::string_view::npos || head.size() - path < 8) return false;
    if (back == 0 || tail.find_last_not_of("\\/", back - 1) == std::string_view::npos) return false;
    const std::string_view rest = head.substr(path);
    const size_t separator = rest.find_first_of("\\/");
    const bool root_named = IsRootName(rest);
    // A root's name cut off by the end of head may be this root's or
    // another's: the line is read whole.
    if (root_named && separator == std::string_view::npos) return false;
    in_block = !root_named || (separator != std::string_view::npos && SameText(rest.substr(0, separator), RootName(root)));
    in_key = false;
    return true;
  }
  const bool value_like = head[front] == '"' || head[front] == '@';
  if (in_key) {
    if (value_like) return false;
    unread = head[front] != ';';
    return true;
  }
  if (in_block && value_like) return tail[back] != '\\';
  return true;
}

}  // namespace

RKeyStoreKeyScan KeyStoreScanKey(KeyRoot root, const std::string& key, const std::vector<std::string>& names) {
  RKeyStoreKeyScan scan;
  int fd = -1;
  struct stat st {};
  const EStoreFile opened = OpenStoreFile(KeyStoreFile(root), fd, st);
  if (opened != EStoreFile::Read) {
    scan.state = opened == EStoreFile::Missing ? KeyStoreFileState::Missing : KeyStoreFileState::Unreadable;
    return scan;
  }
  const std::string wanted = NormaliseKeyPath(key);
  CStreamWindow window(fd, g_limits);
  // A key line passed by its ends has a path longer than what lies between
  // them, less a root's name in front: it cannot be the key asked for when
  // that is shorter.
  const size_t longest_root = std::strlen("HKEY_LOCAL_MACHINE\\");
  const bool pass_keys = wanted.size() + longest_root + 2 * window.LongLineEnds() < window.LongLine();
  CKeyStoreText::Encoding encoding;
  bool crlf = false, in_key = false;
  ReadLines(window, root, encoding, crlf, [&](const RReadLine& line) {
    if (line.kind == ELineKind::Key || line.kind == ELineKind::ForeignKey) {
      in_key = line.kind == ELineKind::Key && SameKeyPath(line.key, wanted);
      scan.key_exists = scan.key_exists || in_key;
      return;
    }
    if (!in_key) return;
    scan.has_unread_lines = scan.has_unread_lines || line.unread;
    if (line.kind != ELineKind::Value) return;
    for (const std::string& name : names) {
      if (!SameText(line.name, name)) continue;
      // A later line of the name wins.
      auto it = std::find_if(scan.values.begin(), scan.values.end(), [&](const auto& v) { return v.first == name; });
      if (it == scan.values.end()) it = scan.values.insert(scan.values.end(), {name, RKeyValue()});
      it->second = ValueOfText(line.value);
    }
  }, [&](std::string_view head, std::string_view tail, bool& in_block) {
    bool unread = false;
    if (!pass_keys || !PassLongLine(head, tail, root, in_key, in_block, unread)) return false;
    scan.has_unread_lines = scan.has_unread_lines || unread;
    return true;
  });
  window.ReadToEnd();
  close(fd);
  if (window.Failed()) {
    scan = RKeyStoreKeyScan();
    scan.state = KeyStoreFileState::Unreadable;
  }
  return scan;
}

bool KeyStoreCreateKey(KeyRoot root, const std::string& key) {
  if (HasLineBreak(key) || !KeyNameWithinLimits(root, key)) return false;
  return UpdateRoot(root, key, [&](CKeyStoreText& text, bool& ok) {
    if (text.HasKey(key)) return false;
    ok = text.AddKey(key);
    return ok;
  });
}

bool KeyStoreWriteValue(KeyRoot root, const std::string& key, const std::string& name, const RKeyValue& value) {
  return KeyStoreUpdateValues(root, key, [&](const KeyValueReader&) { return RNamedKeyValues{{name, value}}; });
}

bool KeyStoreUpdateValues(KeyRoot root, const std::string& key,
                          const std::function<RNamedKeyValues(const KeyValueReader& read)>& change) {
  if (HasLineBreak(key) || !KeyNameWithinLimits(root, key)) return false;
  return UpdateRoot(root, key, [&](CKeyStoreText& text, bool& ok) {
    const RNamedKeyValues writes =
        change([&](const std::string& name, RKeyValue& value) { return text.ReadValue(key, name, value); });
    for (const auto& [name, value] : writes) ok = ok && ValueNameWithinLimits(root, name);
    if (!ok) return false;
    // A value whose line alone is past the key's budget is refused before
    // its line is made: a game may hand over hundreds of megabytes.
    const size_t key_room = std::max<size_t>(size_t(g_limits.key_bytes), text.KeyBytes(key));
    for (const auto& [name, value] : writes) {
      if (LineSizeAtLeast(name, value) <= key_room) continue;
      SayRefusal(ERefusal::KeyBudget, root);
      ok = false;
      return false;
    }
    for (const auto& [name, value] : writes) ok = text.SetValue(key, name, value) && ok;
    return ok && !writes.empty();
  });
}

}  // namespace platform
