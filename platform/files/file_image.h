// A file of bytes held whole in memory while it is open for writing, and
// written back as a replacement (atomic_file.h, flushed to disk) when asked:
// at the end of a step and at its close. Every read, write, seek and size
// works on the bytes in memory, so a byte written costs no system call, and
// the file itself only ever holds what it held at a write-back: a kill, a
// forced end or a power cut leaves the old or the new contents whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class FileImage {
 public:
  // Write: reads fail; ReadWrite: both.
  enum class Access { Write, ReadWrite };
  // The largest file held (the memory a game's save may take).
  static constexpr int64_t kMaxBytes = int64_t(1) << 30;

  // Reads the file at path whole, or makes it empty when it is missing
  // (made on disk at once, as an open makes it); false when it cannot be
  // read or made, is no regular file, or is larger than kMaxBytes or memory.
  // emptied: the file's contents are not read (they go at the first
  // write-back), as Rewrite leaves them.
  bool Open(const std::string& path, Access access, bool emptied = false);
  bool IsOpen() const { return open_; }
  // Empties the image and opens it for reading and writing at position 0;
  // the file is emptied at the next write-back.
  void Rewrite();
  // Reads up to size bytes at the position; the count (0 at the end), -1
  // when opened for writing only.
  long Read(void* data, size_t size);
  // Writes at the position, past the end too (the gap holds zeros); false
  // when the file would grow past kMaxBytes.
  bool Write(const void* data, size_t size);
  bool Seek(int64_t position);  // any position from 0
  int64_t Position() const { return position_; }
  int64_t Size() const { return int64_t(bytes_.size()); }
  bool Changed() const { return changed_; }
  // Puts the bytes in the file's place when they changed since the last
  // write-back; false when that failed (the file then keeps what it held,
  // and the next write-back tries again).
  bool WriteBack();
  // WriteBack, then the image is dropped; true also when nothing was open.
  bool Close();

 private:
  std::string path_;
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
  bool open_ = false;
  bool readable_ = false;
  bool changed_ = false;
};

}  // namespace platform
