// The fixture of the end-to-end tests (a test file, so the folder's glob
// builds it into the test executable).
#include <fstream>
#include <random>

#include "core/event.h"
#include "core/object.h"
#include "tests/e2e/e2e_game.h"
#include "tests/support/packer.h"

namespace fs = std::filesystem;

namespace e2e {

// Each test gets its own folder, named from its suite, its name and a random number so that
// parallel or repeated runs do not share files; any folder left with that name is cleared first,
// and tmp is made because Environment points TMPDIR at it.
void PackedGameRun::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = fs::temp_directory_path() /
         ("e2e_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(std::random_device()()));
  fs::remove_all(dir_);
  fs::create_directories(dir_ / "tmp");
}

void PackedGameRun::TearDown() {
  // A failed test keeps its folder, with the packed game and what the child wrote, for a look
  // afterwards.
  if (!HasFailure()) fs::remove_all(dir_);
}

std::string PackedGameRun::Pack(const GameDesc& game) {
  const std::string exe = (dir_ / "game.exe").string();
  // A result of 0 from PackGame counts as failure; EXPECT rather than ASSERT lets the path return
  // all the same.
  EXPECT_NE(PackGame(RUNNER_EXE, WriteGameData(game), exe), 0u) << "packing failed";
  return exe;
}

std::vector<std::string> PackedGameRun::Environment(const std::vector<std::string>& more) const {
  // Only tmp exists beforehand; the config folder is left for the child to make.
  std::vector<std::string> env = {"VANTREL_MESSAGES=stderr", "TMPDIR=" + (dir_ / "tmp").string(),
                                  "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

platform::RChildResult PackedGameRun::Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                          int timeout_ms) {
  return platform::RunAndCapture(argv, env, {"WAYLAND_DISPLAY", "VANTREL_MAX_STEPS"}, dir_.string(), timeout_ms);
}


std::shared_ptr<CObject> ObjectWith(int32_t sprite, int32_t depth, const std::vector<REventCode>& events) {
  auto o = std::make_shared<CObject>();
  o->sprite = sprite;
  o->depth = depth;
  for (const REventCode& e : events) o->GetOrAddEvent(e.type, e.number)->AddCodeAction(e.code);
  return o;
}


}  // namespace e2e
