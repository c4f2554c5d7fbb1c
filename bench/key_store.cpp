// The key store's write time against the store's size: one value written,
// and one highscore added, in a store of 1,000 and of 100,000 keys. The
// baseline, measured in the same run on the same files, is what any write
// of a store that size costs at least: reading the file and replacing it
// atomically with the same bytes (flushed to disk, renamed). A write that
// grows linearly with the store stays a small multiple of it at both sizes.
//
// Each is measured on three stores: one string value per key, as the runner
// writes them; the registry editor's export in UTF-16 with a comment, a
// DWORD and an expandable-string value per key, whose lines the store keeps
// untouched around the value it writes; and all the values under one key,
// as a game writing its own key makes it (there "keys" counts the values).
//
// The store lives in a fresh folder under the system's temporary folder,
// removed at the end.
#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/store_folder.h"
#include "core/loop/run_state.h"
#include "highscores/table.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/files/key_store.h"

namespace {

using platform::KeyRoot;

std::string KeyName(int64_t i) { return "Software\\Vantrel\\Bench\\" + std::to_string(i); }

enum StoreShape : int64_t { kPlain = 0, kExportUtf16 = 1, kOneKey = 2 };

const char* const kOneKeyName = "Software\\Vantrel\\4243";

std::string OneKeyValueName(int64_t i) { return "value " + std::to_string(i); }

std::string StoreText(int64_t keys, int64_t shape) {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  if (shape == kOneKey) {
    text += "[HKEY_CURRENT_USER\\" + std::string(kOneKeyName) + "]\n";
    for (int64_t i = 0; i < keys; ++i) text += "\"" + OneKeyValueName(i) + "\"=\"the value " + std::to_string(i) + "\"\n";
    return text;
  }
  for (int64_t i = 0; i < keys; ++i) {
    text += '[';
    text += KeyName(i);
    text += "]\n";
    if (shape == kExportUtf16) text += "; exported\n\"count\"=dword:0000002a\n\"path\"=hex(2):25,00,00,00\n";
    text += "\"value\"=\"the value of key ";
    text += std::to_string(i);
    text += "\"\n\n";
  }
  return text;
}

// UTF-16, little-endian, with its byte-order mark (the text is ASCII).
std::vector<uint8_t> Utf16(const std::string& text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  bytes.reserve(2 + 2 * text.size());
  for (char c : text) {
    bytes.push_back(uint8_t(c));
    bytes.push_back(0);
  }
  return bytes;
}

// A store of that many keys in that shape, written afresh.
void MakeStore(const benchmark::State& state) {
  const std::string text = StoreText(state.range(0), state.range(1));
  const std::vector<uint8_t> bytes =
      state.range(1) == kExportUtf16 ? Utf16(text) : std::vector<uint8_t>(text.begin(), text.end());
  platform::MakeFolders(platform::KeyStoreFolder());
  platform::WriteWholeFile(platform::KeyStoreFile(KeyRoot::CurrentUser), bytes.data(), bytes.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"keys", "shape"});
  for (int64_t shape : {kPlain, kExportUtf16, kOneKey})
    for (int64_t keys : {1000, 10000, 100000}) b->Args({keys, shape});
  b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

void StoreBaseline(benchmark::State& state) {
  MakeStore(state);
  const std::string path = platform::KeyStoreFile(KeyRoot::CurrentUser);
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    if (!platform::ReadWholeFile(path, bytes) || !platform::WriteFileAtomically(path, bytes.data(), bytes.size()))
      state.SkipWithError("the store file cannot be replaced");
  }
  state.SetLabel("read + atomic replace of the same bytes");
}

void StoreWriteValue(benchmark::State& state) {
  MakeStore(state);
  platform::RKeyValue value;
  int64_t n = 0;
  for (auto _ : state) {
    value.text = "written " + std::to_string(n);
    const int64_t i = n++ % state.range(0);
    const bool written = state.range(1) == kOneKey
                             ? platform::KeyStoreWriteValue(KeyRoot::CurrentUser, kOneKeyName, OneKeyValueName(i), value)
                             : platform::KeyStoreWriteValue(KeyRoot::CurrentUser, KeyName(i), "value", value);
    if (!written) state.SkipWithError("the write failed");
  }
  state.SetLabel("registry value written");
}

void StoreHighscoreAdd(benchmark::State& state) {
  MakeStore(state);
  g_run.game_id = 4242;
  int32_t score = 0;
  for (auto _ : state) {
    if (AddHighscore("player", ++score) != 1) state.SkipWithError("the score was not added");
  }
  state.SetLabel("highscore added");
}

BENCHMARK(StoreBaseline)->Apply(Sizes);
BENCHMARK(StoreWriteValue)->Apply(Sizes);
BENCHMARK(StoreHighscoreAdd)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) { return RunWithOwnStore(argc, argv, "bench_key_store"); }

#else
#include <cstdio>
int main() {
  std::puts("Google Benchmark is not installed (libbenchmark-dev): nothing measured.");
  return 0;
}
#endif
