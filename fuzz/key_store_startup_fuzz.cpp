// Fuzzes the start-up pass over a store file against the whole-file reader:
// for any bytes, the pass says the file is read exactly when it is within
// its limits, and then finds what the whole-file reader finds of one key
// (whether it exists, whether it holds unreadable lines, the values of two
// names). The input's first bytes set small limits (lines, bytes, the
// long-line length and the bytes read at once), so that a few kilobytes
// reach every path past each limit: long lines passed by their ends or read
// again, limits crossed while a long line is passed.
//
// Input: [lines] [long line] [read size] [bytes] [key] then the file.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/file_ops.h"
#include "platform/files/key_store.h"

namespace {

using platform::KeyRoot;

constexpr size_t kSettings = 5;

// A store folder of the target's own, under the temporary folder, made once
// and removed when the run ends.
const std::string& StorePath() {
  static const std::string path = [] {
    static char folder[] = "/tmp/key_store_startup_fuzz_XXXXXX";
    if (!mkdtemp(folder)) abort();
    setenv("XDG_CONFIG_HOME", folder, 1);
    if (!platform::MakeFolders(platform::KeyStoreFolder())) abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return platform::KeyStoreFile(KeyRoot::CurrentUser);
  }();
  return path;
}

void WriteStore(const std::string& bytes) {
  const int fd = open(StorePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) abort();
    done += size_t(n);
  }
  close(fd);
}

bool Same(const platform::RKeyValue& a, const platform::RKeyValue& b) {
  return a.kind == b.kind && a.text == b.text && a.dword == b.dword && a.bytes == b.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettings) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + kSettings), size - kSettings);
  platform::RKeyStoreLimits limits;
  limits.read_lines = data[0] % 48;
  limits.long_line = 8 + data[1] % 120;
  limits.read_chunk = 1 + data[2] % 64;
  // Half the time at or just under the file's size, else out of the way.
  limits.read_bytes = data[3] & 1 ? bytes.size() + 1 : bytes.size() - std::min<size_t>(bytes.size(), (data[3] >> 1) % 3);
  platform::SetKeyStoreLimits(limits);
  // Keys short and long against the long-line length, as a key line passed
  // by its ends must be longer than the key asked for.
  const char* const keys[] = {"/a\\B/", "K", "Software\\K"};
  const std::string key = keys[data[4] % 3];
  const std::string names[] = {"v", "W"};

  WriteStore(bytes);
  const platform::RKeyStoreKeyScan scan = platform::KeyStoreScanKey(KeyRoot::CurrentUser, key, {names[0], names[1]});

  // The reference: the limits checked on the whole file, then its reader.
  const bool within = bytes.size() <= limits.read_bytes &&
                      uint64_t(std::count(bytes.begin(), bytes.end(), '\n')) <= limits.read_lines;
  if (!within) {
    if (scan.state != platform::KeyStoreFileState::Unreadable || scan.key_exists || !scan.values.empty()) abort();
    return 0;
  }
  if (scan.state != platform::KeyStoreFileState::Read) abort();
  const platform::CKeyStoreText text(bytes, KeyRoot::CurrentUser);
  if (scan.key_exists != text.HasKey(key)) abort();
  if (scan.has_unread_lines != text.HasUnreadLines(key)) abort();
  for (const std::string& name : names) {
    platform::RKeyValue whole;
    const bool found = text.ReadValue(key, name, whole);
    const platform::RKeyValue* seen = scan.Find(name);
    if (found != (seen != nullptr)) abort();
    if (found && !Same(*seen, whole)) abort();
  }
  return 0;
}
