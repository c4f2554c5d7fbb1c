// The fixture of the end-to-end tests (kept in a test file so the folder's
// glob builds it into the test executable).
#include "tests/startup/packed_game.h"

#include <random>

#include "tests/support/packer.h"

namespace fs = std::filesystem;

void PackedGame::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  dir_ = fs::temp_directory_path() / ("e2e_" + name + "_" + std::to_string(std::random_device()()));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  temp_base_ = dir_ / "tmpbase";
  fs::create_directories(temp_base_);
  exe_ = (dir_ / "game.exe").string();
}

void PackedGame::TearDown() {
  if (!HasFailure()) fs::remove_all(dir_);
}

platform::RChildResult PackedGame::RunData(const std::vector<uint8_t>& data, const std::vector<std::string>& env,
                                           size_t min_offset) {
  // Packed beside and renamed over the last run's executable: the kernel may
  // still hold that one busy for a moment after its process was reaped.
  const std::string fresh = exe_ + ".new";
  std::error_code ec;
  if (PackGame(RUNNER_EXE, data, fresh, min_offset) == 0 || (fs::rename(fresh, exe_, ec), ec)) {
    ADD_FAILURE() << "packing failed " << ec.message();
    return {};
  }
  // A real drawing device without a screen (EGL and Mesa), messages on
  // standard error, and a step limit: the games here never end by themselves.
  std::vector<std::string> all = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "VANTREL_MESSAGES=stderr",
                                  "VANTREL_MAX_STEPS=3",       "TMPDIR=" + temp_base_.string(),
                                  "XDG_CONFIG_HOME=" + (dir_ / "config").string()};
  // A variable the test gives replaces the default of the same name (the
  // child would see the first of two).
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('='));
    std::erase_if(all, [&](const std::string& d) { return d.substr(0, d.find('=')) == name; });
    all.push_back(e);
  }
  return platform::RunAndCapture({exe_}, all, {"DISPLAY", "WAYLAND_DISPLAY", "temp", "tmp"}, dir_.string(), 120000);
}

platform::RChildResult PackedGame::Run(const GameDesc& game, const std::vector<std::string>& env) {
  return RunData(WriteGameData(game), env);
}

std::vector<std::string> PackedGame::TempLeftovers() const {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(temp_base_)) left.push_back(e.path().filename().string());
  return left;
}

::testing::AssertionResult ShowedMessage(const platform::RChildResult& r, const std::string& text) {
  if (r.err.find(text) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected \"" << text << "\" on standard error; got:\n" << r.err;
}
