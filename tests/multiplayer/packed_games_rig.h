// Packed games playing together: each game is the real runner in a process
// of its own, headless, in a folder of its own, and what it saw is what its
// code printed with show_debug_message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/world/room.h"
#include "platform/process/process_capture.h"
#include "tests/support/fixtures/free_port.h"
#include "tests/support/game_writer.h"
#include "tests/support/packer.h"

namespace packed_games_rig {

// Replaces every `what` in the code.
inline std::string Replace(std::string code, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = code.find(what, at)) != std::string::npos; at += with.size())
    code.replace(at, what.size(), with);
  return code;
}

// A game packed in a folder of its own: the executable and the folder.
struct RPackedGame {
  std::string exe;
  std::filesystem::path folder;
};

// Packs the games (name, code of its room, with "PORT" replaced by the port),
// each in a folder of its own under dir. Packing writes a copy of the whole
// runner: every game a test runs at once is packed before any starts, as a
// process started meanwhile would hold an executable still being written
// open, and that one would then fail to start.
inline std::vector<RPackedGame> PackGames(const std::filesystem::path& dir, uint16_t port,
                                          const std::vector<std::pair<std::string, std::string>>& games) {
  std::vector<RPackedGame> packed;
  for (const auto& [name, code] : games) {
    const std::filesystem::path folder = dir / name;
    std::filesystem::create_directories(folder / "tmp");
    GameDesc game;
    game.rooms[0].res->creation_code = Replace(code, "PORT", std::to_string(port));
    const std::string exe = (folder / "game.exe").string();
    EXPECT_NE(PackGame(RUNNER_EXE, WriteGameData(game), exe, 0), 0u);
    packed.push_back({exe, folder});
  }
  return packed;
}

// Runs packed games at once, headless. extra_env: more variables for each
// game, in the same order, in place of the rig's own of the same name.
// launchers: for each game, a program and its arguments it is started
// through (the game's path comes last), or none.
inline std::vector<platform::RChildResult> RunPackedGames(const std::vector<RPackedGame>& packed,
                                                          const std::vector<std::vector<std::string>>& extra_env = {},
                                                          int timeout_ms = 120000,
                                                          const std::vector<std::vector<std::string>>& launchers = {}) {
  std::vector<std::future<platform::RChildResult>> runs;
  for (size_t i = 0; i < packed.size(); ++i) {
    const std::string exe = packed[i].exe;
    const auto folder = packed[i].folder;
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "VANTREL_MESSAGES=stderr",   "VANTREL_MAX_STEPS=2",
                                    "TMPDIR=" + (folder / "tmp").string(),
                                    "XDG_CONFIG_HOME=" + (folder / "config").string()};
    for (size_t e = 0; i < extra_env.size() && e < extra_env[i].size(); ++e) {
      const std::string& extra = extra_env[i][e];
      const std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& own) { return own.compare(0, name.size(), name) == 0; });
      env.push_back(extra);
    }
    std::vector<std::string> argv = i < launchers.size() ? launchers[i] : std::vector<std::string>{};
    argv.push_back(exe);
    runs.push_back(std::async(std::launch::async, [=] {
      return platform::RunAndCapture(argv, env, {"DISPLAY", "WAYLAND_DISPLAY"}, folder.string(), timeout_ms);
    }));
  }
  std::vector<platform::RChildResult> results;
  for (auto& run : runs) results.push_back(run.get());
  return results;
}

// Packs the games and runs them at once.
inline std::vector<platform::RChildResult> RunGames(const std::filesystem::path& dir, uint16_t port,
                                                    const std::vector<std::pair<std::string, std::string>>& games,
                                                    const std::vector<std::vector<std::string>>& extra_env = {},
                                                    int timeout_ms = 120000) {
  return RunPackedGames(PackGames(dir, port, games), extra_env, timeout_ms);
}

// A test's games in a folder of their own with a free UDP port; the folder
// stays when the test failed, to show what the games left.
class CPackedGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("games_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir_);
    port_ = FreeUdpPort();
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  uint16_t port_ = 0;
};

// Joins, as the player NAME, the session that answers on the loopback
// address at the port, trying for a while as a sanitized host starts slowly,
// and prints whether it joined.
inline constexpr const char* kJoinOnLoopback = R"(
mplay_init_tcpip("127.0.0.1:PORT");
joined = 0; tries = 0;
while (!joined && tries < 40) {
  if (mplay_session_find() > 0) joined = mplay_session_join(0, "NAME"); else sleep(50);
  tries += 1;
}
show_debug_message("joined " + string(joined) + " after " + string(tries));
)";

inline ::testing::AssertionResult Printed(const platform::RChildResult& r, const std::string& line) {
  if (r.err.find(line + "\n") != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected \"" << line << "\"; the game printed:\n" << r.err;
}

}  // namespace packed_games_rig
