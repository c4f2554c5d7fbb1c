// Packed games playing together: each game is the real runner in a process
// of its own, headless, in a folder of its own, and what it saw is what its
// code printed with show_debug_message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "core/world/room.h"
#include "platform/process/process_capture.h"
#include "tests/support/game_writer.h"
#include "tests/support/packer.h"

namespace packed_games_rig {

// Replaces every `what` in the code.
inline std::string Replace(std::string code, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = code.find(what, at)) != std::string::npos; at += with.size())
    code.replace(at, what.size(), with);
  return code;
}

// Runs the games (name, code of its room, with "PORT" replaced by the port)
// at once, each in a folder of its own under dir; packing copies the whole
// runner, so all are packed before any starts. extra_env: more variables for
// each game, in the same order, in place of the rig's own of the same name.
// launchers: for each game, a program and its arguments it is started
// through (the game's path comes last), or none.
inline std::vector<platform::RChildResult> RunGames(const std::filesystem::path& dir, uint16_t port,
                                                    const std::vector<std::pair<std::string, std::string>>& games,
                                                    const std::vector<std::vector<std::string>>& extra_env = {},
                                                    int timeout_ms = 120000,
                                                    const std::vector<std::vector<std::string>>& launchers = {}) {
  std::vector<std::pair<std::string, std::filesystem::path>> packed;
  for (const auto& [name, code] : games) {
    const std::filesystem::path folder = dir / name;
    std::filesystem::create_directories(folder / "tmp");
    GameDesc game;
    game.rooms[0].res->creation_code = Replace(code, "PORT", std::to_string(port));
    const std::string exe = (folder / "game.exe").string();
    EXPECT_NE(PackGame(RUNNER_EXE, WriteGameData(game), exe, 0), 0u);
    packed.push_back({exe, folder});
  }
  std::vector<std::future<platform::RChildResult>> runs;
  for (size_t i = 0; i < packed.size(); ++i) {
    const std::string exe = packed[i].first;
    const auto folder = packed[i].second;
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

inline ::testing::AssertionResult Printed(const platform::RChildResult& r, const std::string& line) {
  if (r.err.find(line + "\n") != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected \"" << line << "\"; the game printed:\n" << r.err;
}

}  // namespace packed_games_rig
