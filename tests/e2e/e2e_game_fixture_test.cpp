// The fixture of the end-to-end tests (a test file, so the folder's glob
// builds it into the test executable).
#include <fstream>
#include <random>

#include "core/background_class.h"
#include "core/event_class.h"
#include "core/object_class.h"
#include "core/sprite_class.h"
#include "core/sprite_mask.h"
#include "graphics/bm32_bitmap.h"
#include "tests/e2e/e2e_game.h"
#include "tests/support/packer.h"

namespace fs = std::filesystem;

namespace e2e {

void PackedGameRun::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = fs::temp_directory_path() /
         ("e2e_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(std::random_device()()));
  fs::remove_all(dir_);
  fs::create_directories(dir_ / "tmp");
}

void PackedGameRun::TearDown() {
  if (!HasFailure()) fs::remove_all(dir_);
}

std::string PackedGameRun::Pack(const GameDesc& game) {
  const std::string exe = (dir_ / "game.exe").string();
  EXPECT_NE(PackGame(RUNNER_EXE, WriteGameData(game), exe), 0u) << "packing failed";
  return exe;
}

std::vector<std::string> PackedGameRun::Environment(const std::vector<std::string>& more) const {
  std::vector<std::string> env = {"VANTREL_MESSAGES=stderr", "TMPDIR=" + (dir_ / "tmp").string(),
                                  "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

platform::RChildResult PackedGameRun::Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                          int timeout_ms) {
  return platform::RunAndCapture(argv, env, {"WAYLAND_DISPLAY", "VANTREL_MAX_STEPS"}, dir_.string(), timeout_ms);
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

std::shared_ptr<CSprite> SolidSprite(int32_t size, uint32_t argb) {
  auto s = std::make_shared<CSprite>();
  s->frame_count = 1;
  auto frame = std::make_unique<TBitmap32>(size, size);
  for (int32_t i = 0; i < size * size; ++i) frame->Pixels()[i] = argb;
  s->frames.push_back(std::move(frame));
  auto mask = std::make_unique<TMask>();
  mask->Allocate(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) mask->SetBit(x, y, true);
  mask->bbox = {0, 0, size - 1, size - 1};
  s->masks.push_back(std::move(mask));
  return s;
}

std::shared_ptr<CBackground> SolidBackground(int32_t size, uint32_t argb) {
  auto b = std::make_shared<CBackground>();
  b->image = TBitmap32::CreateSized(size, size);
  for (int32_t i = 0; i < size * size; ++i) b->image->Pixels()[i] = argb;
  return b;
}

std::shared_ptr<CObject> ObjectWith(int32_t sprite, int32_t depth, const std::vector<REventCode>& events) {
  auto o = std::make_shared<CObject>();
  o->sprite = sprite;
  o->depth = depth;
  for (const REventCode& e : events) o->GetOrAddEvent(e.type, e.number)->AddCodeAction(e.code);
  return o;
}

namespace {
uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
}  // namespace

bool ReadXwd(const std::string& file, TBitmap32& out, std::string& why) {
  std::ifstream f(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 100) return why = "dump too short", false;
  const uint32_t header = BigEndian(b, 0), format = BigEndian(b, 8), width = BigEndian(b, 16),
                 height = BigEndian(b, 20), byte_order = BigEndian(b, 28), bpp = BigEndian(b, 44),
                 line = BigEndian(b, 48), colours = BigEndian(b, 76);
  if (format != 2 || (bpp != 24 && bpp != 32) || width == 0 || width > 10000 || height > 10000)
    return why = "not a 24- or 32-bit ZPixmap dump", false;
  const size_t step = bpp / 8;
  const size_t pixels = size_t(header) + size_t(colours) * 12;
  if (line < width * step || b.size() < pixels + size_t(line) * height) return why = "dump size does not add up", false;
  out.SetSize(int32_t(width), int32_t(height));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &b[pixels + size_t(y) * line + size_t(x) * step];
      const uint32_t v = byte_order == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                         : uint32_t(p[step - 1]) | uint32_t(p[step - 2]) << 8 | uint32_t(p[step - 3]) << 16;
      out.SetPixel(int32_t(x), int32_t(y), 0xFF000000u | v);
    }
  return true;
}

}  // namespace e2e
