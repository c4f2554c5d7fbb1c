// What a game's start-up pays for the key store it shares with every other
// game: reading the secure-mode preference from a store at its budget. The
// baseline, measured in the same run on the same file, is reading the file's
// bytes into memory, which no reader of the whole file can beat.
//
// Three stores, each with the preference key first:
//   shape 0: ten keys whose names are 15 MB each (150 MB), as a game could
//            write them before names were limited; stores written so must
//            still load;
//   shape 1: the file budget, 256 MB, filled with 16 MB string values, one
//            key each, as the budget lets games write;
//   shape 2: the line budget, 4 Mi short values under one key;
//   shape 3: both budgets at once, 256 MB in 4 Mi lines of 64 bytes, a
//            game's values under one key: the most a parse of a store the
//            runner may write takes;
//   shape 4: shape 3 with one more line, 600 bytes long, that takes it past
//            the file budget (still within the line budget): a file no
//            write of the runner makes, which start-up refuses.
//   shape 5: the line budget, 4 Mi lines of 24 bytes (100.7 MB), a game's
//            values under one key: the most memory a parse takes beside
//            the file's own size;
//   shape 6: shape 5 with one more line, past the line budget: refused, but
//            found so only once the whole file has been read through.
// Beside it, what a game's first registry call then pays: the whole file
// read and parsed; and what each later write pays, which reads, parses and
// replaces the file. On shapes 5 and 6, what a run of a game that makes 20
// registry reads pays in all: the processor time of the 20 calls, the first
// on a file as a new process finds it.
//
// The file is touched before each read, so each read parses it afresh as a
// new process would. The baseline reads into a fresh buffer each time, as a
// new process would too.
//
// Memory: "peak_MB" is how far the process's peak resident size rose above
// its size at the start of that benchmark (the peak is reset there through
// /proc/self/clear_refs; 0 where the system does not allow it).
//
// The store lives in a fresh folder under the system's temporary folder,
// removed at the end.
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/store_folder.h"
#include "core/loading/secure_mode.h"
#include "core/loop/run_state.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/key_store.h"

namespace {

using platform::KeyRoot;

std::string StoreText(int64_t shape) {
  std::string text = "[Software\\Vantrel\\Version 8\\Preferences]\n\"Warning\"=dword:00000001\n";
  if (shape == 0) {
    for (int i = 0; i < 10; ++i) text += "\n[Software\\" + std::to_string(i) + std::string(15000000, 'k') + "]\n";
  } else if (shape == 1) {
    const std::string value(16 * 1000 * 1000, 'v');
    for (int i = 0; i < 16; ++i) text += "\n[Software\\Vantrel\\" + std::to_string(i) + "]\n\"big\"=\"" + value + "\"\n";
  } else if (shape == 2) {
    text += "\n[Software\\Vantrel\\4242]\n";
    for (int i = 0; text.size() < (size_t(4) << 20) * 11; ++i) text += "\"" + std::to_string(i) + "\"=\"x\"\n";
  } else if (shape <= 4) {
    text += "\n[Software\\Vantrel\\4242]\n";
    text.reserve(size_t(256) << 20);
    const size_t lines = (size_t(4) << 20) - 8;
    for (size_t i = 0; i < lines; ++i) {
      const std::string name = "\"" + std::to_string(i) + "\"=\"";
      text += name + std::string(64 - name.size() - 2, 'x') + "\"\n";
    }
    if (shape == 4) text += "\"past\"=\"" + std::string(600 - 10, 'x') + "\"\n";
  } else {
    text += "\n[Software\\Vantrel\\4242]\n";
    const size_t lines = (size_t(4) << 20) - 4 + (shape == 6 ? 1 : 0);
    text.reserve(lines * 24 + 128);
    for (size_t i = 0; i < lines; ++i) {
      const std::string name = "\"" + std::to_string(i) + "\"=\"";
      text += name + std::string(24 - name.size() - 2, 'x') + "\"\n";
    }
  }
  return text;
}

void MakeStore(int64_t shape) {
  const std::string text = StoreText(shape);
  platform::MakeFolders(platform::KeyStoreFolder());
  platform::WriteWholeFile(platform::KeyStoreFile(KeyRoot::CurrentUser), reinterpret_cast<const uint8_t*>(text.data()),
                           text.size());
}

// A new modification time: the store's cache of its last parse no longer
// matches, as in a new process.
void Touch(int64_t n) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000 + n, 0}};
  utimensat(AT_FDCWD, platform::KeyStoreFile(KeyRoot::CurrentUser).c_str(), times, 0);
}

// A field of /proc/self/status in MB ("VmHWM", "VmRSS"); 0 when unknown.
double StatusMB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
  return 0;
}

// The peak resident size is reset to the present one at construction; Rise
// is how far it has gone above that since.
class CPeakRise {
 public:
  CPeakRise() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = StatusMB("VmRSS");
  }
  double Rise() const { return std::max(0.0, StatusMB("VmHWM") - start_); }

 private:
  double start_ = 0;
};

void Shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape"});
  for (int64_t shape : {0, 1, 2, 3, 4}) b->Args({shape});
  b->Unit(benchmark::kMillisecond)->Iterations(5);
}

void StartupBaseline(benchmark::State& state) {
  MakeStore(state.range(0));
  size_t size = 0;
  const CPeakRise peak;
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(platform::KeyStoreFile(KeyRoot::CurrentUser), bytes))
      state.SkipWithError("the store cannot be read");
    size = bytes.size();
  }
  state.counters["MB"] = double(size) / 1e6;
  state.counters["peak_MB"] = peak.Rise();
  state.SetLabel("the file's bytes read");
}

// Times read on the store as a new process finds it (touched first, so no
// parse is kept from before); read returns false when it found nothing.
template <typename Read>
void TimeFreshReads(benchmark::State& state, const char* label, Read read) {
  // The parse a benchmark before left behind is let go, as a new process
  // holds none: a small store is read in its place first.
  platform::WriteWholeFile(platform::KeyStoreFile(KeyRoot::CurrentUser), reinterpret_cast<const uint8_t*>("\n"), 1);
  platform::KeyStoreState(KeyRoot::CurrentUser);
  MakeStore(state.range(0));
  int64_t n = 0;
  const CPeakRise peak;
  for (auto _ : state) {
    state.PauseTiming();
    Touch(++n);
    state.ResumeTiming();
    if (!read(state.range(0))) state.SkipWithError("the preference was not read");
  }
  state.counters["peak_MB"] = peak.Rise();
  state.SetLabel(label);
}

void StartupSecureMode(benchmark::State& state) {
  TimeFreshReads(state, "secure mode read at start-up", [](int64_t) {
    // A store past the budget is refused, which also turns secure mode on.
    ReadSecureMode();
    return g_run.secure_mode;
  });
}

// A game's first registry call after start-up, which reads the whole file.
void FirstRegistryRead(benchmark::State& state) {
  TimeFreshReads(state, "first registry read", [](int64_t shape) {
    platform::RKeyValue value;
    const bool found = platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\Version 8\\Preferences",
                                                   "Warning", value);
    return found || shape == 4 || shape == 6;  // a store past the budget is not read
  });
}

// 20 registry reads in one run, the first on the file as a new process finds
// it: a store refused for its lines is read through once, not at each call.
void TwentyRegistryReads(benchmark::State& state) {
  TimeFreshReads(state, "20 registry reads in a run", [](int64_t shape) {
    bool found = true;
    for (int call = 0; call < 20; ++call) {
      platform::RKeyValue value;
      found = platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\4242", "7", value) && found;
    }
    return found || shape == 6;
  });
}

void LineShapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape"});
  for (int64_t shape : {5, 6}) b->Args({shape});
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

// What any write of a store that size costs at least: its bytes read and
// replaced atomically with the same bytes.
void WriteBaseline(benchmark::State& state) {
  MakeStore(state.range(0));
  const std::string path = platform::KeyStoreFile(KeyRoot::CurrentUser);
  const CPeakRise peak;
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes) || !platform::WriteFileAtomically(path, bytes.data(), bytes.size()))
      state.SkipWithError("the store file cannot be replaced");
  }
  state.counters["peak_MB"] = peak.Rise();
  state.SetLabel("read + atomic replace of the same bytes");
}

// A write after the first: the file is read, parsed and replaced whole.
void LaterWrite(benchmark::State& state) {
  platform::RKeyValue value;
  int64_t n = 0;
  TimeFreshReads(state, "a later registry write", [&](int64_t shape) {
    value.text = std::to_string(++n);
    return platform::KeyStoreWriteValue(KeyRoot::CurrentUser, "Software\\Vantrel\\4242", "0", value) || shape == 4;
  });
}

BENCHMARK(StartupBaseline)->Apply(Shapes);
BENCHMARK(StartupSecureMode)->Apply(Shapes);
BENCHMARK(FirstRegistryRead)->Apply(Shapes);
BENCHMARK(WriteBaseline)->Apply(Shapes);
BENCHMARK(LaterWrite)->Apply(Shapes);
BENCHMARK(FirstRegistryRead)->Apply(LineShapes);
BENCHMARK(TwentyRegistryReads)->Apply(LineShapes);

}  // namespace

int main(int argc, char** argv) {
  // A fixed threshold: large blocks are mapped afresh each time and given
  // back when freed, as in the new process whose start-up this measures
  // (by default the allocator would keep them after the first free, and
  // later reads would find their memory already touched).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return RunWithOwnStore(argc, argv, "bench_key_store_startup");
}

#else
#include <cstdio>
int main() {
  std::puts("Google Benchmark is not installed (libbenchmark-dev): nothing measured.");
  return 0;
}
#endif
