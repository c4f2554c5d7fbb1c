// Loading a game that holds about 100 MB of image data (backgrounds), against
// plain zlib inflation of the same compressed blocks already in memory (into
// buffers made beforehand, every return code and size checked), and the peak
// memory of a load against the size of the image data. The two sides
// alternate round by round and each keeps its best. The game data the loader
// takes over is copied before its clock starts, as the runner has the file's
// bytes in memory before it reads them. Prints figures; never fails on
// timings.
#include <zlib.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/resources/background.h"
#include "core/loading/game_data_loader.h"
#include "base/stream.h"
#include "graphics/bitmap.h"
#include "platform/files/file_ops.h"
#include "platform/process/process_capture.h"
#include "platform/files/self_exe.h"
#include "tests/support/game_writer.h"

namespace {

constexpr int kImages = 25;
constexpr int kSide = 1024;  // 25 x 1024 x 1024 x 4 bytes = 100 MiB

// Smooth gradients with some noise: compresses about as well as drawn art.
std::shared_ptr<CBackground> MakeBackground(int seed) {
  auto b = std::make_shared<CBackground>();
  b->image = TBitmap32::CreateSized(kSide, kSide);
  uint32_t* px = b->image->Pixels();
  uint32_t r = uint32_t(seed) * 2654435761u + 1;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      r = r * 1664525u + 1013904223u;
      uint32_t noise = (r >> 28) & 3;
      uint32_t red = uint32_t((x + seed * 7) & 255), green = uint32_t((y / 2 + seed) & 255);
      uint32_t blue = uint32_t(((x ^ y) >> 3) & 255) + noise;
      px[size_t(y) * kSide + size_t(x)] = 0xFF000000u | red << 16 | green << 8 | (blue & 255);
    }
  return b;
}

// The compressed blocks of the background section, as stored.
std::vector<std::pair<const uint8_t*, size_t>> BackgroundBlocks(const std::vector<uint8_t>& content,
                                                                 const GameLayout& layout) {
  std::vector<std::pair<const uint8_t*, size_t>> blocks;
  size_t p = layout.section_start[kSectionBackgrounds] + 8;  // version, count
  for (int i = 0; i < kImages; ++i) {
    int32_t n;
    std::memcpy(&n, content.data() + p, 4);
    blocks.push_back({content.data() + p + 4, size_t(n)});
    p += 4 + size_t(n);
  }
  return blocks;
}

double Seconds(std::clock_t a, std::clock_t b) { return double(b - a) / CLOCKS_PER_SEC; }

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

// Reads the file as the runner reads its own executable, then loads it.
int ChildLoad(const char* path) {
  std::vector<uint8_t> data;
  if (!platform::ReadWholeFile(path, data)) return 1;
  std::string message;
  bool ok = ReadGameDataVector(std::move(data), message);
  std::printf("%d %ld\n", ok ? 1 : 0, platform::PeakResidentKiB());
  return ok ? 0 : 1;
}

long ChildBaselineKiB() { return platform::PeakResidentKiB(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child-load") == 0) return ChildLoad(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--child-idle") == 0) {
    std::printf("1 %ld\n", ChildBaselineKiB());
    return 0;
  }

  GameDesc game;
  for (int i = 0; i < kImages; ++i) game.backgrounds.push_back({true, "bg" + std::to_string(i), MakeBackground(i)});
  GameLayout layout;
  std::vector<uint8_t> content = WriteResourceContent(game, &layout);
  std::vector<uint8_t> data = WriteGameData(game);
  game.backgrounds.clear();
  const double image_bytes = double(kImages) * kSide * kSide * 4;
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    // For profiling a load alone: write the game data, then run --child-load.
    std::ofstream f(argv[2], std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return f ? 0 : 1;
  }
  std::printf("image data %.1f MiB, game data %.1f MiB\n", image_bytes / 1048576, double(data.size()) / 1048576);

  auto blocks = BackgroundBlocks(content, layout);
  const size_t record = 4 * 3 + 4 + size_t(kSide) * kSide * 4 + 4;  // versions, sizes, pixel block
  std::vector<std::vector<uint8_t>> outs(blocks.size(), std::vector<uint8_t>(record + 64));
  double best_inflate = 1e9, best_load = 1e9;
  bool inflate_ok = true;
  std::printf("load average at start: %.2f\n", LoadAverage());
  // Processor time of this process (both sides run on this thread alone):
  // on a loaded machine the wall clock also counts other processes' turns.
  for (int round = 0; round < 5; ++round) {
    const std::clock_t t0 = std::clock();
    for (size_t i = 0; i < blocks.size(); ++i) {
      uLongf len = uLongf(outs[i].size());
      const int rc = uncompress(outs[i].data(), &len, blocks[i].first, uLong(blocks[i].second));
      inflate_ok = inflate_ok && rc == Z_OK && len >= size_t(kSide) * kSide * 4;
    }
    const std::clock_t t1 = std::clock();
    std::vector<uint8_t> copy = data;
    const std::clock_t t2 = std::clock();
    std::string message;
    bool ok = ReadGameDataVector(std::move(copy), message);
    const std::clock_t t3 = std::clock();
    if (!ok) std::printf("load failed: %s\n", message.c_str());
    best_inflate = std::min(best_inflate, Seconds(t0, t1));
    best_load = std::min(best_load, Seconds(t2, t3));
  }
  std::printf("plain zlib inflation: %.3f s of processor time%s\nloading the game data: %.3f s\ntime ratio: %.2f (target <= 1.5)\n",
              best_inflate, inflate_ok ? "" : " [inflation FAILED]", best_load, best_load / best_inflate);
  std::printf("load average after timing: %.2f\n", LoadAverage());

  // Peak memory of a fresh process that loads the file, less an idle one.
  std::string file = "/tmp/bench_load_game_" + std::to_string(data.size()) + ".dat";
  {
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  std::string self = platform::SelfExePath();
  auto idle = platform::RunAndCapture({self, "--child-idle"}, {}, {}, "", 600000);
  auto load = platform::RunAndCapture({self, "--child-load", file}, {}, {}, "", 600000);
  std::remove(file.c_str());
  int ok_idle = 0, ok_load = 0;
  long kib_idle = 0, kib_load = 0;
  std::sscanf(idle.out.c_str(), "%d %ld", &ok_idle, &kib_idle);
  std::sscanf(load.out.c_str(), "%d %ld", &ok_load, &kib_load);
  double peak = double(kib_load - kib_idle) * 1024;
  std::printf("peak memory of a load: %.1f MiB (process %.1f MiB, idle %.1f MiB)%s\n", peak / 1048576,
              double(kib_load) / 1024, double(kib_idle) / 1024, ok_load ? "" : " [load failed]");
  std::printf("memory ratio vs image data: %.2f (target <= 1.3)\n", peak / image_bytes);
  return 0;
}
