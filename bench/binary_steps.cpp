// What the step rule costs a game that keeps a binary file open and changes
// one byte of it in every step, beside the same game writing that byte with a
// plain unbuffered write (pwrite, no step rule), in the same run.
//
// The game: a room of instances (100, and 1000) that move in every step,
// one of which
// seeks and writes one byte of the file (a byte 4099 bytes further on in
// each step, so each step overwrites a block not kept before); the step's
// end runs the file family's bookkeeping in both. Files of 1 MB, 64 MB and
// 100 MB, 3000 steps each, on a clock that never waits. Figures: processor
// time (user and system: the system calls count) per step, the best of 5
// runs taken in turn with the baseline's, so a busy machine weighs on both
// alike; the ratio; and the process's peak memory before the files were
// opened and after each size (flat: the file is not held in memory). Prints
// figures; fails only when a file comes out wrong.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/processor_time.h"
#include "bench/room_of_things.h"
#include "functions/function_file.h"

namespace {

namespace fs = std::filesystem;
using namespace room_of_things;

int32_t g_instances = 100;
constexpr int kSteps = 3000;
constexpr int kStride = 4099;
const char* const kFile = "steps.bin";

// The baseline's own writer: a position kept in memory and one pwrite a
// byte, as a file written with no step rule.
struct PlainFile {
  int fd = -1;
  int64_t position = 0;
};
PlainFile g_plain;

bool F_plain_seek(CInstance*, CInstance*, int, RValue* args, RValue&) {
  g_plain.position = int64_t(args[0].real);
  return true;
}

bool F_plain_write_byte(CInstance*, CInstance*, int, RValue* args, RValue&) {
  const auto byte = static_cast<unsigned char>(int64_t(args[0].real) & 0xFF);
  if (pwrite(g_plain.fd, &byte, 1, off_t(g_plain.position)) == 1) ++g_plain.position;
  return true;
}

const RFunctionRow kPlainRows[] = {
    {"plain_seek", F_plain_seek, 1, "pos"},
    {"plain_write_byte", F_plain_write_byte, 1, "byte"},
};

long PeakKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool MakeFile(int64_t size) {
  const int fd = open(kFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<char> piece(size_t(1) << 20, 'a');
  bool ok = fd >= 0;
  for (int64_t done = 0; ok && done < size; done += int64_t(piece.size()))
    ok = write(fd, piece.data(), piece.size()) == ssize_t(piece.size());
  if (fd >= 0) close(fd);
  return ok;
}

// The game's step code for a file of size bytes, through seek and write.
std::string StepCode(const char* seek, const char* write, int64_t size) {
  return "x += 1; if (x > 2000) x = 0;"
         "if (id == " + std::to_string(kFirstId + 1) + ") {" + seek + "global.pos);" + write +
         "global.pos mod 256); global.pos = (global.pos + " + std::to_string(kStride) + ") mod " +
         std::to_string(size) + "; }";
}

// Processor milliseconds of kSteps steps of the game.
double TimeSteps(const std::string& create, const std::string& step) {
  if (!StartGameOf(MakeGame(g_instances, create, step))) return -1;
  DoGameStep();
  MarkWrittenFilesWhole();
  const double ms = ProcessorMillis(
      [&] {
        for (int s = 0; s < kSteps; ++s) {
          DoGameStep();
          MarkWrittenFilesWhole();
        }
      },
      1);
  StopTheGame();
  CloseAllFiles();
  return ms;
}

bool OneSize(int64_t size) {
  if (!MakeFile(size)) return false;
  const std::string first = "if (id == " + std::to_string(kFirstId + 1) + ") ";
  double plain = 1e300, ruled = 1e300;
  for (int run = 0; run < 5; ++run) {
    g_plain.fd = open(kFile, O_RDWR | O_CLOEXEC);
    plain = std::min(plain, TimeSteps(first + "global.pos = 0;", StepCode("plain_seek(", "plain_write_byte(", size)));
    close(g_plain.fd);
    ruled = std::min(ruled, TimeSteps(first + "{ global.f = file_bin_open('" + std::string(kFile) + "', 2); global.pos = 0; }",
                                      StepCode("file_bin_seek(global.f, ", "file_bin_write_byte(global.f, ", size)));
  }
  std::printf("  %4lld MB  %8.2f us  %8.2f us  %6.3fx  (+%.2f us a step)  peak memory %ld KB\n",
              static_cast<long long>(size >> 20), 1000.0 * plain / kSteps, 1000.0 * ruled / kSteps, ruled / plain,
              1000.0 * (ruled - plain) / kSteps, PeakKilobytes());
  std::error_code ec;
  return fs::file_size(kFile, ec) == uint64_t(size) && plain > 0 && ruled > 0;
}

}  // namespace

int main() {
  std::error_code ec;
  const fs::path folder = fs::temp_directory_path(ec) / ("binary_steps_" + std::to_string(getpid()));
  if (ec || !fs::create_directory(folder, ec) || !fs::create_directory(folder / "state", ec)) {
    std::fprintf(stderr, "binary_steps: cannot make a folder under the temporary folder\n");
    return 1;
  }
  setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
  fs::current_path(folder / "", ec);
  StartEngine();
  RegisterFunctions(kPlainRows);
  const long peak_before = PeakKilobytes();
  bool ok = true;
  for (int32_t instances : {100, 1000}) {
    g_instances = instances;
    std::printf("a binary file kept open, one byte changed in each of %d steps of a game of %d instances\n", kSteps,
                instances);
    std::printf("  file     plain pwrite   step rule    ratio\n");
    for (int64_t mb : {1, 64, 100}) ok = OneSize(mb << 20) && ok;
  }
  std::printf("peak memory: %ld KB before the files were opened, %ld KB after every step\n", peak_before,
              PeakKilobytes());
  fs::current_path(fs::temp_directory_path(ec), ec);
  fs::remove_all(folder, ec);
  if (!ok) std::printf("a file came out wrong\n");
  return ok ? 0 : 1;
}
