// Binary and text files of the game: 32 binary slots, 32 text slots and the
// legacy text file (slot 0) that the handle-less file_* built-ins use.
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/loading/secure_mode.h"
#include "functions/function_file.h"
#include "functions/function_frame.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/writes_underway.h"
#include "platform/files/path_translate.h"
#include "script/error_report.h"

namespace {

#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* args, RValue& result)

constexpr int kFileSlots = 32;
constexpr int kCtrlZ = 26;
// Text waiting for a flush is written out once it reaches this size, so a
// game writing only line ends cannot grow it without bound.
constexpr size_t kWriteBufferLimit = 65536;

// A binary file is read and written in place, at its position, as the file
// system has it: other handles, readers, links, renames and permissions
// behave as they do for any program. One opened for writing keeps the step
// rule all the same: before a step first overwrites or cuts bytes of it,
// their old bytes go to its journal, so whatever ends the program in the
// middle of a step leaves the file as at the end of the last whole step
// (platform/files/writes_underway.h). A step costs what it changes.
struct RBinarySlot {
  std::unique_ptr<platform::FileHandle> file = std::make_unique<platform::FileHandle>();
  std::string name;       // as the game gave it, for secure mode's rewrite test
  bool read_write = false;  // opened for reading and writing, or rewritten
  bool changed = false;   // written since the last step's end

  bool IsOpen() const { return file->IsOpen(); }
  long Read(void* data, size_t size) { return file->Read(data, size); }
  bool Write(const void* data, size_t size) {
    changed = true;
    return file->Write(data, size);
  }
  bool Seek(int64_t position) { return file->Seek(position); }
  bool Position(int64_t& position) const { return file->Position(position); }
  bool Size(int64_t& size) const { return file->Size(size); }
  bool Close() {
    const bool ok = file->Close();
    name.clear();
    read_write = changed = false;
    return ok;
  }
};

enum TextState { kClosed = 0, kReading = 1, kWriting = 2 };

// A text file opened for writing is written as a replacement (a partial file
// beside it) that takes the file's name when it is closed, or when the game
// ends with it open, so a kill, a full disk or a file-size limit leaves the
// old contents whole; until then the file keeps its old contents. A file
// opened for appending is written in place, since its old contents are never
// touched: a failed write is cut off again, so it leaves the file as it was
// before that write, and a kill leaves the old contents whole with at most a
// cut-off tail. At the end of every step what each file holds is marked
// whole: an end that cuts the game short in the middle of a step leaves
// every file as it was at the end of the last step, or as before it was
// opened (platform/files/writes_underway.h), never with half a step's text.
// A whole point costs one write to the file's journal, made only for a file
// written to since the last one; the line ends writeln leaves waiting go
// into it with the length, so they need no write of their own.
struct RTextSlot {
  TextState state = kClosed;
  platform::FileHandle file;                // reading, or appending in place
  platform::AtomicFileWriter replacement;   // writing: the new contents
  std::vector<char> buffer;  // read-ahead
  size_t start = 0;          // first unread byte of buffer
  bool failed = false;       // the last read of the file failed
  std::string pending;       // written text not yet in the file
  bool changed = false;      // opened or written to since the last whole point
};

// The open files by handle.
struct OpenFiles {
  std::array<RBinarySlot, kFileSlots + 1> binary;  // slot 0 unused
  std::array<RTextSlot, kFileSlots + 1> text;      // slot 0: the legacy file
};
OpenFiles g_files;

// ---- handles

// The slot of a handle argument when it is in 1 to 32 and open, else null.
RBinarySlot* BinarySlot(const RValue* args) {
  int64_t h = ArgInt64(args, 0);
  if (h < 1 || h > kFileSlots || !g_files.binary[size_t(h)].IsOpen()) return nullptr;
  return &g_files.binary[size_t(h)];
}

RTextSlot* TextSlot(const RValue* args, TextState wanted) {
  int64_t h = ArgInt64(args, 0);
  if (h < 1 || h > kFileSlots || g_files.text[size_t(h)].state != wanted) return nullptr;
  return &g_files.text[size_t(h)];
}

RTextSlot* LegacySlot(TextState wanted) { return g_files.text[0].state == wanted ? &g_files.text[0] : nullptr; }

// ---- reading text

// Makes at least count unread bytes available when the file has them; false
// when fewer are left (or the read failed, which sets failed).
bool Fill(RTextSlot& t, size_t count) {
  t.failed = false;
  while (t.buffer.size() - t.start < count) {
    if (t.start > 0) {
      t.buffer.erase(t.buffer.begin(), t.buffer.begin() + long(t.start));
      t.start = 0;
    }
    char chunk[4096];
    long n = t.file.Read(chunk, sizeof chunk);
    if (n < 0) t.failed = true;
    if (n <= 0) return false;
    t.buffer.insert(t.buffer.end(), chunk, chunk + n);
  }
  return true;
}

// The byte at offset ahead of the next unread one, -1 when there is none.
int Peek(RTextSlot& t, size_t ahead = 0) {
  if (!Fill(t, ahead + 1)) return -1;
  return static_cast<unsigned char>(t.buffer[t.start + ahead]);
}

void Skip(RTextSlot& t) { ++t.start; }

bool AtEof(RTextSlot& t) {
  int c = Peek(t);
  return c < 0 || c == kCtrlZ;
}

bool AtEoln(RTextSlot& t) {
  int c = Peek(t);
  return c < 0 || c == kCtrlZ || c == '\r';
}

// The rest of the line without its end (LF or CR LF), lone CRs dropped.
std::string ReadLineText(RTextSlot& t) {
  std::string text;
  while (true) {
    int c = Peek(t);
    if (c < 0 || c == kCtrlZ || c == '\n') break;
    if (c == '\r') {
      if (Peek(t, 1) == '\n') break;
      Skip(t);
      continue;
    }
    text += char(c);
    Skip(t);
  }
  return text;
}

void SkipLine(RTextSlot& t) {
  while (true) {
    int c = Peek(t);
    if (c < 0 || c == kCtrlZ) return;
    Skip(t);
    if (c == '\n') return;
  }
}

// Blanks and minus signs count only while the value is still 0; a point or a
// comma moves one decimal place further each time. The place is kept in
// extended precision, so fractions longer than nine digits cannot overflow it.
double ScanTextReal(RTextSlot& t) {
  long double value = 0, place = 1;
  int sign = 1;
  while (!AtEoln(t)) {
    int c = Peek(t);
    Skip(t);
    if ((c == ' ' || c == '\t') && value == 0) continue;
    if (c == '-' && value == 0) {
      sign = -sign;
    } else if (c >= '0' && c <= '9') {
      if (place == 1) {
        value = value * 10 + (c - '0');
      } else {
        value += (c - '0') / place;
        place *= 10;
      }
    } else if (c == '.' || c == ',') {
      place *= 10;
    } else {
      break;
    }
  }
  return double(sign * value);
}

// ---- writing text

bool Flush(RTextSlot& t) {
  bool ok;
  if (t.replacement.IsOpen()) {
    ok = t.replacement.Write(t.pending.data(), t.pending.size());
  } else {
    const int64_t before = t.file.AppendedLength();
    ok = before >= 0 && t.file.Write(t.pending.data(), t.pending.size());
    if (!ok && before >= 0) t.file.Resize(before);
  }
  t.pending.clear();
  return ok;
}

// Queues text; flushes when asked or when the queue is large. A failed write
// (a full disk) is reported and the game goes on; the text is dropped.
void WriteText(RTextSlot& t, const std::string& text, bool flush) {
  t.pending += text;
  t.changed = true;
  if ((flush || t.pending.size() >= kWriteBufferLimit) && !Flush(t))
    ShowRuntimeError("Error writing file.", false);
}

// ---- opening and closing text

// A replacement that failed on the way is dropped here: the file keeps its
// old contents and the close reports it.
bool CloseText(RTextSlot& t) {
  bool ok = t.state != kWriting || Flush(t);
  if (t.replacement.IsOpen()) ok = t.replacement.Commit() && ok;
  ok = t.file.Close() && ok;
  t.state = kClosed;
  t.buffer.clear();
  t.start = 0;
  t.pending.clear();
  t.changed = false;
  return ok;
}

enum class OpenKind { Read, Write, Append };

bool OpenText(RTextSlot& t, const std::string& path, OpenKind kind) {
  bool ok = kind == OpenKind::Read    ? t.file.Open(path, platform::FileHandle::Access::Read, false, false, false)
            : kind == OpenKind::Write ? t.replacement.Begin(path)
                                      : t.file.OpenToAppend(path);
  if (ok) t.state = kind == OpenKind::Read ? kReading : kWriting;
  // Opening for writing empties the file, and an append may make it: both
  // are the step's change even when nothing is written.
  t.changed = ok && kind != OpenKind::Read;
  return ok;
}

const char* OpenError(OpenKind kind) {
  return kind == OpenKind::Read    ? "Error opening file for reading."
         : kind == OpenKind::Write ? "Error opening file for writing."
                                   : "Error opening file for appending.";
}

// Secure mode's refusal of a writing open, or an empty text.
std::string SecureOpenRefusal(const std::string& name, OpenKind kind) {
  const bool refused = kind == OpenKind::Append ? SecureRefusesInPlaceWrite(name) : SecureRefusesName(name);
  if (kind == OpenKind::Read || !refused) return std::string();
  return (kind == OpenKind::Write ? "In secure mode you cannot write file " : "In secure mode you cannot append to file ") +
         name;
}

// Opens fname on slot t; a file to read that does not exist is no error.
bool OpenTextChecked(RTextSlot& t, const std::string& fname, OpenKind kind) {
  std::string refusal = SecureOpenRefusal(fname, kind);
  if (!refusal.empty()) {
    ShowRuntimeError(refusal, false);
    return false;
  }
  std::string path = platform::NativePath(fname);
  if (kind == OpenKind::Read && !platform::IsRegularFile(path)) return false;
  if (OpenText(t, path, kind)) return true;
  ShowRuntimeError(OpenError(kind), false);
  return false;
}

int FreeTextSlot() {
  for (int i = 1; i <= kFileSlots; ++i)
    if (g_files.text[size_t(i)].state == kClosed) return i;
  return -1;
}

bool OpenNumberedText(const RValue* args, RValue& result, OpenKind kind) {
  SetResultReal(result, -1);
  int slot = FreeTextSlot();
  if (slot < 0) {
    ShowRuntimeError("Cannot open another file (maximum exceeded).", false);
    return true;
  }
  if (OpenTextChecked(g_files.text[size_t(slot)], ArgString(args, 0), kind)) SetResultReal(result, slot);
  return true;
}

bool OpenLegacy(const RValue* args, OpenKind kind) {
  if (g_files.text[0].state != kClosed) CloseText(g_files.text[0]);
  OpenTextChecked(g_files.text[0], ArgString(args, 0), kind);
  return true;
}

// ---- shared text operations, for a slot found (or not) by the caller

constexpr const char* kNumberedNotReading = "File is not opened for reading.";
constexpr const char* kLegacyNotReading = "File not opened for reading.";
constexpr const char* kNotWriting = "File not opened for writing.";

void ReadString(RTextSlot* t, const char* not_open, RValue& result) {
  if (!t) return ShowRuntimeError(not_open, false);
  std::string text = ReadLineText(*t);
  SetResultString(result, std::move(text));
  if (t->failed) ShowRuntimeError("Error reading string.", false);
}

void ReadReal(RTextSlot* t, const char* not_open, RValue& result) {
  if (!t) return ShowRuntimeError(not_open, false);
  SetResultReal(result, ScanTextReal(*t));
  if (t->failed) ShowRuntimeError("Error reading real.", false);
}

void ReadLine(RTextSlot* t, const char* not_open) {
  if (!t) return ShowRuntimeError(not_open, false);
  SkipLine(*t);
  if (t->failed) ShowRuntimeError("Error reading line.", false);
}

// eof and eoln: a file that cannot be read counts as ended, so a game's
// "while not eof" loop ends, and the failure is reported.
void TestEnd(RTextSlot* t, bool line, RValue& result) {
  if (!t) return ShowRuntimeError(kNumberedNotReading, false);
  SetResultBool(result, line ? AtEoln(*t) : AtEof(*t));
  if (t->failed) ShowRuntimeError("Error reading file.", false);
}

void WriteTo(RTextSlot* t, const std::string& text, bool flush) {
  if (!t) return ShowRuntimeError(kNotWriting, false);
  WriteText(*t, text, flush);
}

// ---- binary files

HANDLER(F_file_bin_open) {
  SetResultReal(result, -1);
  int slot = -1;
  for (int i = kFileSlots; i >= 1; --i)
    if (!g_files.binary[size_t(i)].IsOpen()) slot = i;
  if (slot < 0) return ShowRuntimeError("Cannot open another file (maximum exceeded).", false), true;
  const std::string& fname = ArgString(args, 0);
  int64_t mode = ArgInt64(args, 1);
  if (mode != 0 && SecureRefusesInPlaceWrite(fname))
    return ShowRuntimeError("In secure mode you cannot write file " + fname, false), true;
  std::string path = platform::NativePath(fname);
  RBinarySlot& b = g_files.binary[size_t(slot)];
  bool ok;
  const bool missing = !platform::PathExists(path);
  if (mode == 0 && !missing) {
    ok = b.file->Open(path, platform::FileHandle::Access::Read, false, false, false);
  } else {
    // A missing file is made and opened for reading and writing. Secure mode
    // lets a game read anywhere but must not let the read open create a
    // file outside its folder.
    b.read_write = !(mode == 1 && !missing);
    ok = !(missing && SecureRefusesName(fname)) && b.file->OpenInPlace(path, b.read_write);
  }
  if (!ok) {
    b.Close();
    return ShowRuntimeError("Error opening binary file.", false), true;
  }
  b.name = fname;
  SetResultReal(result, slot);
  return true;
}

HANDLER(F_file_bin_rewrite) {
  (void)result;
  RBinarySlot* b = BinarySlot(args);
  if (!b) return ShowRuntimeError("Trying to rewrite unopened file.", false), true;
  // Rewriting opens for writing whatever the open mode was, so secure mode
  // refuses it for a file that was opened for reading outside the game's folder.
  if (SecureRefusesInPlaceWrite(b->name))
    return ShowRuntimeError("In secure mode you cannot write file " + b->name, false), true;
  // Readable from now on (opened again where its opening cannot read), then
  // emptied in place.
  if (!b->read_write && !b->file->AllowReads()) {
    auto again = std::make_unique<platform::FileHandle>();
    if (!again->OpenInPlace(platform::NativePath(b->name), true))
      return ShowRuntimeError("Error rewriting file.", false), true;
    b->file->Close();
    b->file = std::move(again);
  }
  b->read_write = true;
  b->changed = true;
  if (!b->file->Resize(0) || !b->file->Seek(0)) ShowRuntimeError("Error rewriting file.", false);
  return true;
}

HANDLER(F_file_bin_close) {
  (void)result;
  RBinarySlot* b = BinarySlot(args);
  if (!b) return ShowRuntimeError("Trying to close unopened file.", false), true;
  if (!b->Close()) ShowRuntimeError("Error closing file.", false);
  return true;
}

HANDLER(F_file_bin_position) {
  RBinarySlot* b = BinarySlot(args);
  if (!b) return ShowRuntimeError("File is not opened.", false), true;
  int64_t pos = 0;
  if (!b->Position(pos)) return ShowRuntimeError("Error retrieving file size.", false), true;
  SetResultReal(result, double(pos));
  return true;
}

HANDLER(F_file_bin_size) {
  RBinarySlot* b = BinarySlot(args);
  if (!b) return ShowRuntimeError("File is not opened.", false), true;
  int64_t size = 0;
  if (!b->Size(size)) return ShowRuntimeError("Error retrieving file size.", false), true;
  SetResultReal(result, double(size));
  return true;
}

HANDLER(F_file_bin_seek) {
  (void)result;
  RBinarySlot* b = BinarySlot(args);
  if (!b) return ShowRuntimeError("File is not opened.", false), true;
  if (!b->Seek(ArgInt64(args, 1))) ShowRuntimeError("Error seeking.", false);
  return true;
}

HANDLER(F_file_bin_read_byte) {
  RBinarySlot* b = BinarySlot(args);
  if (!b) return ShowRuntimeError("File is not opened.", false), true;
  unsigned char byte = 0;
  if (b->Read(&byte, 1) != 1) return ShowRuntimeError("Error reading byte.", false), true;
  SetResultReal(result, byte);
  return true;
}

HANDLER(F_file_bin_write_byte) {
  (void)result;
  RBinarySlot* b = BinarySlot(args);
  if (!b) return ShowRuntimeError("File is not opened.", false), true;
  auto byte = static_cast<unsigned char>(ArgInt64(args, 1) & 0xFF);
  if (!b->Write(&byte, 1)) ShowRuntimeError("Error writing byte.", false);
  return true;
}

// ---- numbered text files

HANDLER(F_file_text_open_read) { return OpenNumberedText(args, result, OpenKind::Read); }
HANDLER(F_file_text_open_write) { return OpenNumberedText(args, result, OpenKind::Write); }
HANDLER(F_file_text_open_append) { return OpenNumberedText(args, result, OpenKind::Append); }

HANDLER(F_file_text_close) {
  (void)result;
  int64_t h = ArgInt64(args, 0);
  if (h < 1 || h > kFileSlots) return ShowRuntimeError("Trying to close unexisting text file.", false), true;
  RTextSlot& t = g_files.text[size_t(h)];
  if (t.state != kClosed && !CloseText(t)) ShowRuntimeError("Error closing file.", false);
  return true;
}

HANDLER(F_file_text_read_string) { return ReadString(TextSlot(args, kReading), kNumberedNotReading, result), true; }
HANDLER(F_file_text_read_real) { return ReadReal(TextSlot(args, kReading), kNumberedNotReading, result), true; }
HANDLER(F_file_text_readln) { return (void)result, ReadLine(TextSlot(args, kReading), kNumberedNotReading), true; }
HANDLER(F_file_text_eof) { return TestEnd(TextSlot(args, kReading), false, result), true; }
HANDLER(F_file_text_eoln) { return TestEnd(TextSlot(args, kReading), true, result), true; }

HANDLER(F_file_text_write_string) {
  (void)result;
  WriteTo(TextSlot(args, kWriting), ArgString(args, 1), true);
  return true;
}

HANDLER(F_file_text_write_real) {
  (void)result;
  WriteTo(TextSlot(args, kWriting), FormatTextReal(ArgReal(args, 1)), true);
  return true;
}

HANDLER(F_file_text_writeln) {
  (void)result;
  WriteTo(TextSlot(args, kWriting), "\r\n", false);
  return true;
}

// ---- the legacy file

HANDLER(F_file_open_read) { return (void)result, OpenLegacy(args, OpenKind::Read); }
HANDLER(F_file_open_write) { return (void)result, OpenLegacy(args, OpenKind::Write); }
HANDLER(F_file_open_append) { return (void)result, OpenLegacy(args, OpenKind::Append); }

bool F_file_close(CInstance*, CInstance*, int, RValue*, RValue&) {
  if (g_files.text[0].state != kClosed && !CloseText(g_files.text[0])) ShowRuntimeError("Error closing file.", false);
  return true;
}

bool F_file_read_string(CInstance*, CInstance*, int, RValue*, RValue& result) {
  return ReadString(LegacySlot(kReading), kLegacyNotReading, result), true;
}
bool F_file_read_real(CInstance*, CInstance*, int, RValue*, RValue& result) {
  return ReadReal(LegacySlot(kReading), kLegacyNotReading, result), true;
}
bool F_file_readln(CInstance*, CInstance*, int, RValue*, RValue&) {
  return ReadLine(LegacySlot(kReading), kLegacyNotReading), true;
}
bool F_file_eof(CInstance*, CInstance*, int, RValue*, RValue& result) {
  return TestEnd(LegacySlot(kReading), false, result), true;
}
bool F_file_eoln(CInstance*, CInstance*, int, RValue*, RValue& result) {
  return TestEnd(LegacySlot(kReading), true, result), true;
}

HANDLER(F_file_write_string) {
  (void)result;
  WriteTo(LegacySlot(kWriting), ArgString(args, 0), true);
  return true;
}

HANDLER(F_file_write_real) {
  (void)result;
  WriteTo(LegacySlot(kWriting), FormatTextReal(ArgReal(args, 0)), true);
  return true;
}

bool F_file_writeln(CInstance*, CInstance*, int, RValue*, RValue&) {
  WriteTo(LegacySlot(kWriting), "\r\n", false);
  return true;
}

const RFunctionRow kTextRows[] = {
    {"file_bin_open", F_file_bin_open, 2, "fname, mode"},
    {"file_bin_rewrite", F_file_bin_rewrite, 1, "file"},
    {"file_bin_close", F_file_bin_close, 1, "file"},
    {"file_bin_position", F_file_bin_position, 1, "file"},
    {"file_bin_size", F_file_bin_size, 1, "file"},
    {"file_bin_seek", F_file_bin_seek, 2, "file, pos"},
    {"file_bin_read_byte", F_file_bin_read_byte, 1, "file"},
    {"file_bin_write_byte", F_file_bin_write_byte, 2, "file, byte"},
    {"file_text_open_read", F_file_text_open_read, 1, "fname"},
    {"file_text_open_write", F_file_text_open_write, 1, "fname"},
    {"file_text_open_append", F_file_text_open_append, 1, "fname"},
    {"file_text_close", F_file_text_close, 1, "file"},
    {"file_text_read_string", F_file_text_read_string, 1, "file"},
    {"file_text_read_real", F_file_text_read_real, 1, "file"},
    {"file_text_readln", F_file_text_readln, 1, "file"},
    {"file_text_eof", F_file_text_eof, 1, "file"},
    {"file_text_eoln", F_file_text_eoln, 1, "file"},
    {"file_text_write_string", F_file_text_write_string, 2, "file, str"},
    {"file_text_write_real", F_file_text_write_real, 2, "file, x"},
    {"file_text_writeln", F_file_text_writeln, 1, "file"},
    {"file_open_read", F_file_open_read, 1, "fname"},
    {"file_open_write", F_file_open_write, 1, "fname"},
    {"file_open_append", F_file_open_append, 1, "fname"},
    {"file_close", F_file_close, 0, ""},
    {"file_read_string", F_file_read_string, 0, ""},
    {"file_read_real", F_file_read_real, 0, ""},
    {"file_readln", F_file_readln, 0, ""},
    {"file_eof", F_file_eof, 0, ""},
    {"file_eoln", F_file_eoln, 0, ""},
    {"file_write_string", F_file_write_string, 1, "str"},
    {"file_write_real", F_file_write_real, 1, "x"},
    {"file_writeln", F_file_writeln, 0, ""},
};

}  // namespace

std::string FormatTextReal(double x) {
  long double v = x;
  bool negative = v < 0;
  if (negative) v = -v;
  if (!std::isfinite(v)) return std::isnan(v) ? " nan" : negative ? " -inf" : " inf";
  // The integer part in full (no 32-bit limit); the fraction cut, not
  // rounded, to six digits, formed in extended precision.
  long double whole = floorl(v);
  long double fraction = floorl((v - whole) * 1000000.0L);
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0Lf", whole);
  std::string text = std::string(negative ? " -" : " ") + digits;
  if (fraction != 0) {
    std::snprintf(digits, sizeof digits, ".%06.0Lf", fraction);
    text += digits;
  }
  return text;
}

bool CloseAllFiles() {
  bool ok = true;
  for (auto& b : g_files.binary) ok = b.Close() && ok;
  for (auto& t : g_files.text) ok = CloseText(t) && ok;
  return ok;
}

void MarkTextAndBinaryFilesWhole() {
  for (RTextSlot& t : g_files.text) {
    if (t.state != kWriting || !t.changed) continue;
    t.changed = false;
    if (t.pending.size() > platform::kMaxWholeTail && !Flush(t)) ShowRuntimeError("Error writing file.", false);
    if (t.replacement.IsOpen()) {
      t.replacement.MarkWhole(t.pending);
    } else {
      t.file.MarkWhole(t.pending);
    }
  }
  for (RBinarySlot& b : g_files.binary) {
    if (!b.changed) continue;
    b.changed = false;
    b.file->MarkWhole();
  }
}


std::span<const RFunctionRow> FileTextRows() { return kTextRows; }
