#include "tests/support/packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/loading/game_data_loader.h"

namespace {

// Closes the descriptor when the packing ends, however it ends.
struct RFd {
  int fd;
  ~RFd() {
    if (fd >= 0) close(fd);
  }
};

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Copies n bytes from in to out. The kernel copies between the files
// itself: the runner is large (sanitized, with debug information) and is
// copied for every packed game, so no copy passes through this process.
bool CopyBytes(int in, int out, size_t n) {
  while (n > 0) {
    ssize_t c = copy_file_range(in, nullptr, out, nullptr, n, 0);
    if (c < 0 && errno == EINTR) continue;
    if (c <= 0) break;
    n -= size_t(c);
  }
  // File systems without the kernel copy: through a buffer.
  static thread_local char buffer[1 << 16];
  while (n > 0) {
    ssize_t r = read(in, buffer, n < sizeof buffer ? n : sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !WriteAll(out, buffer, size_t(r))) return false;
    n -= size_t(r);
  }
  return true;
}

}  // namespace

size_t PackGame(const std::string& runner, const std::vector<uint8_t>& data, const std::string& out_path,
                size_t min_offset) {
  RFd in{open(runner.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st;
  if (in.fd < 0 || fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const size_t size = size_t(st.st_size);
  size_t offset = kFirstMarkerOffset;
  while (offset < size || offset < min_offset) offset += kMarkerStep;

  RFd out{open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755)};
  if (out.fd < 0 || !CopyBytes(in.fd, out.fd, size)) return 0;
  // The padding up to the marker reads as zeros: the file is extended over it.
  if (ftruncate(out.fd, off_t(offset)) != 0 || lseek(out.fd, off_t(offset), SEEK_SET) != off_t(offset)) return 0;
  char marker[4];
  const uint32_t m = uint32_t(kGameDataMarker);
  for (int i = 0; i < 4; ++i) marker[i] = char(m >> (8 * i));
  if (!WriteAll(out.fd, marker, 4) || !WriteAll(out.fd, reinterpret_cast<const char*>(data.data()), data.size()))
    return 0;
  if (fchmod(out.fd, 0755) != 0) return 0;
  const int fd = out.fd;
  out.fd = -1;
  if (close(fd) != 0) return 0;
  return offset;
}
