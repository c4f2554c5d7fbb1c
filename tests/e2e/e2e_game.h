// Games packed behind the built runner and run as child processes, with what
// a player would see and hear checked in real output: a screen shot of the
// X server and the audio that SDL's disk driver wrote.
#pragma once

#include "tests/support/x11_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_capture.h"
#include "tests/support/game_writer.h"
#include "tests/support/test_parts.h"

class CObject;
class CSprite;
class CBackground;
class TBitmap32;

namespace e2e {

class PackedGameRun : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Packs the game behind the runner as <folder>/game.exe.
  std::string Pack(const GameDesc& game);
  // The child's environment: messages on standard error, its own temporary
  // and configuration folders, and the given variables.
  std::vector<std::string> Environment(const std::vector<std::string>& more) const;
  platform::RChildResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                             int timeout_ms = 120000);

  std::filesystem::path dir_;
};


// An object with a sprite, a depth and code actions for events (type, number, code).
struct REventCode {
  int32_t type, number;
  std::string code;
};
std::shared_ptr<CObject> ObjectWith(int32_t sprite, int32_t depth, const std::vector<REventCode>& events);


}  // namespace e2e
