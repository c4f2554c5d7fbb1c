// The key store's write time against the store's size: one value written,
// and one highscore added, in a store of 1,000 and of 100,000 keys. The
// baseline, measured in the same run on the same files, is what any write
// of a store that size costs at least: reading the file and replacing it
// atomically with the same bytes (flushed to disk, renamed). A write that
// grows linearly with the store stays a small multiple of it at both sizes.
//
// The store lives in a fresh folder under $TMPDIR (or /tmp), removed at the end.
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/loop/game_state.h"
#include "functions/highscore_table.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/key_store.h"

namespace {

using platform::KeyRoot;

std::string KeyName(int64_t i) { return "Software\\Vantrel\\Bench\\" + std::to_string(i); }

// A store of that many keys of one string value each, written afresh.
void MakeStore(int64_t keys) {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  for (int64_t i = 0; i < keys; ++i)
    text += "[" + KeyName(i) + "]\n\"value\"=\"the value of key " + std::to_string(i) + "\"\n\n";
  platform::MakeFolders(platform::KeyStoreFolder());
  platform::WriteWholeFile(platform::KeyStoreFile(KeyRoot::CurrentUser), reinterpret_cast<const uint8_t*>(text.data()),
                           text.size());
}

void StoreBaseline(benchmark::State& state) {
  MakeStore(state.range(0));
  const std::string path = platform::KeyStoreFile(KeyRoot::CurrentUser);
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    if (!platform::ReadWholeFile(path, bytes) || !platform::WriteFileAtomically(path, bytes.data(), bytes.size()))
      state.SkipWithError("the store file cannot be replaced");
  }
  state.SetLabel("read + atomic replace of the same bytes");
}

void StoreWriteValue(benchmark::State& state) {
  MakeStore(state.range(0));
  platform::RKeyValue value;
  int64_t n = 0;
  for (auto _ : state) {
    value.text = "written " + std::to_string(n);
    if (!platform::KeyStoreWriteValue(KeyRoot::CurrentUser, KeyName(n++ % state.range(0)), "value", value))
      state.SkipWithError("the write failed");
  }
  state.SetLabel("registry value written");
}

void StoreHighscoreAdd(benchmark::State& state) {
  MakeStore(state.range(0));
  GameState.game_id = 4242;
  int32_t score = 0;
  for (auto _ : state) {
    if (AddHighscore("player", ++score) != 1) state.SkipWithError("the score was not added");
  }
  state.SetLabel("highscore added");
}

BENCHMARK(StoreBaseline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(StoreWriteValue)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(StoreHighscoreAdd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/key_store_bench_XXXXXX";
  if (!mkdtemp(folder.data())) return 1;
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}

#else
#include <cstdio>
int main() {
  std::puts("Google Benchmark is not installed (libbenchmark-dev): nothing measured.");
  return 0;
}
#endif
