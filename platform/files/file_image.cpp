/*
 * Keeps a file's bytes in a vector with its own position, so reads, writes and seeks never touch
 * the file, which changes only when WriteBack hands the whole vector to WriteFileAtomically. Open
 * fills the vector or makes the missing file empty on disk. changed_ records whether a Write or
 * Rewrite came after the last write-back. Close writes back before dropping everything.
 */
#include "platform/files/file_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"

namespace platform {

bool FileImage::Open(const std::string& path, Access access, bool emptied) {
  Close();
  struct stat st;
  if (path.empty()) return false;
  if (stat(path.c_str(), &st) != 0) {
    // Made empty now, as the open of a missing file makes it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    close(fd);
    bytes_.clear();
  } else if (!S_ISREG(st.st_mode) ||
             (!emptied && (int64_t(st.st_size) > kMaxBytes || !ReadWholeFile(path, bytes_)))) {
    return false;
  }
  path_ = path;
  position_ = 0;
  open_ = true;
  readable_ = access == Access::ReadWrite;
  changed_ = false;
  if (emptied) Rewrite();
  return true;
}

void FileImage::Rewrite() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  position_ = 0;
  readable_ = true;
  changed_ = true;
}

long FileImage::Read(void* data, size_t size) {
  if (!open_ || !readable_) return -1;
  if (position_ >= Size()) return 0;
  const size_t n = std::min(size, size_t(Size() - position_));
  std::memcpy(data, bytes_.data() + position_, n);
  position_ += int64_t(n);
  return long(n);
}

bool FileImage::Write(const void* data, size_t size) {
  // Comparing against kMaxBytes - position_ cannot overflow where position_ + size could: at
  // position kMaxBytes - 4 an 8-byte write is refused, and every write fails after a seek past
  // kMaxBytes.
  if (!open_ || int64_t(size) > kMaxBytes - position_) return false;
  const size_t end = size_t(position_) + size;
  try {
    if (end > bytes_.size()) bytes_.resize(end);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(bytes_.data() + position_, data, size);
  position_ = int64_t(end);
  changed_ = true;
  return true;
}

bool FileImage::Seek(int64_t position) {
  if (!open_ || position < 0) return false;
  position_ = position;
  return true;
}

bool FileImage::WriteBack() {
  if (!open_ || !changed_) return true;
  if (!WriteFileAtomically(path_, bytes_.data(), bytes_.size())) return false;
  changed_ = false;
  return true;
}

bool FileImage::Close() {
  // The image is dropped even when the write-back failed; the result only reports it.
  const bool ok = WriteBack();
  open_ = false;
  bytes_.clear();
  bytes_.shrink_to_fit();
  path_.clear();
  changed_ = false;
  return ok;
}

}  // namespace platform
