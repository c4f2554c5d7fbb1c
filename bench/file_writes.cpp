// What the game's file writes cost, the earlier way beside the present one
// in the same run:
//
// 1. 400,000 bytes written one by one to a binary file: a system call per
//    byte (a file handle written directly), against file_bin_write_byte
//    (written in place, each block's old bytes kept once in the journal).
// 2. 20 files open for appending, a line written to each in every one of
//    1,000 steps, with the step's file bookkeeping between steps: the
//    bookkeeping as it was (the waiting line end written out, the length
//    asked of the system before and after: a write and two fstat a file),
//    against MarkWrittenFilesWhole now, and a game without files. Figures:
//    processor time per step, and write calls per step (/proc/self/io).
//
// 3. A binary file of a megabyte kept open, a byte changed in every step:
//    what the step rule costs it (bench/binary_steps.cpp sets this beside
//    plain writes in a game).
//
// Timings are the best of three, in processor time (user and system). The
// files go to a fresh folder under the temporary folder, the journals of
// the files written to another; both are removed at the end. Prints
// figures; fails only when a file comes out wrong.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/processor_time.h"
#include "functions/function_families.h"
#include "functions/function_file.h"
#include "platform/files/file_ops.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBytes = 400000;
constexpr int kFiles = 20;
constexpr int kSteps = 1000;

// Write calls of any kind (write, pwrite) the process has made.
long WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = 0;
  while (io >> name >> value)
    if (name == "syscw:") return value;
  return -1;
}

RValue Call(const char* name, std::vector<RValue> args = {}) {
  int32_t id = -1;
  RValue result;
  if (!FindBuiltinFunction(name, id)) {
    std::printf("no built-in %s\n", name);
    return result;
  }
  GetBuiltinFunction(id)->handler(nullptr, nullptr, int(args.size()), args.data(), result);
  return result;
}

bool Holds(const std::string& path, size_t size) {
  std::error_code ec;
  return fs::file_size(path, ec) == size && !ec;
}

bool BytesOneByOne() {
  const std::string path = "bytes.bin";
  const double direct = ProcessorMillis([&] {
    platform::FileHandle f;
    f.Open(path, platform::FileHandle::Access::ReadWrite, true, true, false);
    for (int i = 0; i < kBytes; ++i) {
      const unsigned char byte = static_cast<unsigned char>(i);
      f.Write(&byte, 1);
    }
    f.Close();
  });
  bool ok = Holds(path, kBytes);
  const double builtin = ProcessorMillis([&] {
    const RValue f = Call("file_bin_open", {path.c_str(), 1.0});
    Call("file_bin_rewrite", {f});
    for (int i = 0; i < kBytes; ++i) Call("file_bin_write_byte", {f, double(i)});
    Call("file_bin_close", {f});
  });
  ok = ok && Holds(path, kBytes);
  std::printf("%d bytes written one by one (ms of processor time, best of 3):\n", kBytes);
  std::printf("  a system call a byte (plain writes):          %8.1f\n", direct);
  std::printf("  file_bin_write_byte (in place, step rule):    %8.1f  (%.2fx)\n", builtin, builtin / direct);
  return ok;
}

// The waiting line end written out and the length asked before and after,
// for each file written to: what the bookkeeping did before.
void EarlierBookkeeping(std::vector<platform::FileHandle>& files, std::vector<std::string>& pending) {
  for (size_t i = 0; i < files.size(); ++i) {
    int64_t before = 0, after = 0;
    files[i].Size(before);
    files[i].Write(pending[i].data(), pending[i].size());
    pending[i].clear();
    files[i].Size(after);
  }
}

bool AppendedFilesOverSteps() {
  const std::string line = "a line of the game's log, step after step";
  struct RFigures {
    double ms = 0;
    long writes = 0;
  };
  auto measure = [&](const std::function<void(int)>& step) {
    RFigures f;
    f.ms = ProcessorMillis([&] {
      const long before = WriteCalls();
      for (int s = 0; s < kSteps; ++s) step(s);
      f.writes = WriteCalls() - before;
    });
    return f;
  };
  // A game without files: only the hook between steps.
  const RFigures none = measure([](int) { MarkWrittenFilesWhole(); });

  // The writes as the built-ins made them before (a string written out at
  // once, after its length was asked; a line end left waiting), and the
  // bookkeeping as it was.
  std::vector<platform::FileHandle> handles(kFiles);
  std::vector<std::string> pending(kFiles);
  for (int i = 0; i < kFiles; ++i)
    handles[size_t(i)].Open("earlier" + std::to_string(i) + ".txt", platform::FileHandle::Access::Write, true, true,
                            true);
  const RFigures earlier = measure([&](int) {
    for (int i = 0; i < kFiles; ++i) {
      int64_t before = 0;
      std::string text = pending[size_t(i)] + line;
      handles[size_t(i)].Size(before);
      handles[size_t(i)].Write(text.data(), text.size());
      pending[size_t(i)] = "\r\n";
    }
    EarlierBookkeeping(handles, pending);
  });
  // Only the bookkeeping, as it was, for the files written in a step.
  const RFigures earlier_books = measure([&](int) {
    for (int i = 0; i < kFiles; ++i) pending[size_t(i)] = "\r\n";
    EarlierBookkeeping(handles, pending);
  });
  for (auto& h : handles) h.Close();

  std::vector<RValue> files;
  for (int i = 0; i < kFiles; ++i)
    files.push_back(Call("file_text_open_append", {("now" + std::to_string(i) + ".txt").c_str()}));
  const RFigures now = measure([&](int) {
    for (const RValue& f : files) {
      Call("file_text_write_string", {f, line.c_str()});
      Call("file_text_writeln", {f});
    }
    MarkWrittenFilesWhole();
  });
  const RFigures now_books = measure([&](int) {
    for (const RValue& f : files) Call("file_text_writeln", {f});
    MarkWrittenFilesWhole();
  });
  // No file written to in the step: nothing to keep.
  const RFigures now_idle = measure([](int) { MarkWrittenFilesWhole(); });
  for (const RValue& f : files) Call("file_text_close", {f});
  // Three rounds of each: a line and its end, then a line end alone.
  const bool ok = Holds("now0.txt", size_t(3 * kSteps) * (line.size() + 2) + size_t(3 * kSteps) * 2);

  auto row = [](const char* what, const RFigures& f) {
    std::printf("  %-58s %8.2f us  %6.2f writes\n", what, 1000.0 * f.ms / kSteps, double(f.writes) / kSteps);
  };
  std::printf("\n%d files open for appending, a line each in each of %d steps (per step, best of 3):\n", kFiles,
              kSteps);
  row("a game without files (the hook only)", none);
  row("the writes and the bookkeeping as before", earlier);
  row("the writes and the bookkeeping now", now);
  row("the bookkeeping alone as before (a line end waiting)", earlier_books);
  row("the bookkeeping now (a line end waiting)", now_books);
  row("the bookkeeping now, no file written in the step", now_idle);
  return ok;
}

// The price of the step rule for a binary file of a megabyte kept open, one
// byte changed in every step.
bool OneByteAStepOfALargeFile() {
  constexpr int kLarge = 1 << 20, kLargeSteps = 100;
  const RValue f = Call("file_bin_open", {"large.bin", 2.0});
  for (int i = 0; i < kLarge; ++i) Call("file_bin_write_byte", {f, double(i)});
  MarkWrittenFilesWhole();
  const auto start = std::chrono::steady_clock::now();
  const double ms = ProcessorMillis(
      [&] {
        for (int s = 0; s < kLargeSteps; ++s) {
          Call("file_bin_seek", {f, double(s)});
          Call("file_bin_write_byte", {f, 7.0});
          MarkWrittenFilesWhole();
        }
      },
      1);
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  Call("file_bin_close", {f});
  std::printf("\na binary file of %d bytes kept open, one byte changed in each of %d steps (per step):\n", kLarge,
              kLargeSteps);
  std::printf("  %.3f ms of processor time, %.3f ms of wall time (in place, the old bytes kept)\n",
              ms / kLargeSteps, wall / kLargeSteps);
  return Holds("large.bin", kLarge);
}

}  // namespace

int main() {
  std::error_code ec;
  const fs::path folder = fs::temp_directory_path(ec) / ("file_writes_" + std::to_string(getpid()));
  if (ec || !fs::create_directory(folder, ec) || !fs::create_directory(folder / "state", ec)) {
    std::fprintf(stderr, "file_writes: cannot make a folder under the temporary folder\n");
    return 1;
  }
  setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
  fs::current_path(folder / "", ec);
  RegisterFileFunctions();
  bool ok = BytesOneByOne();
  ok = AppendedFilesOverSteps() && ok;
  ok = OneByteAStepOfALargeFile() && ok;
  ResetFileTables();
  fs::current_path(fs::temp_directory_path(ec), ec);
  fs::remove_all(folder, ec);
  if (!ok) std::printf("a file came out wrong\n");
  return ok ? 0 : 1;
}
