// Test fixture: packs a game behind the built runner in a scratch folder and
// runs it headless as a child process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_capture.h"
#include "tests/support/game_writer.h"

class PackedGame : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Packs the data (as written by WriteGameData) and runs it; the game's
  // folder is also the child's current folder.
  platform::RChildResult RunData(const std::vector<uint8_t>& data, const std::vector<std::string>& env = {},
                                 size_t min_offset = 0);
  platform::RChildResult Run(const GameDesc& game, const std::vector<std::string>& env = {});
  // Files and folders left in the temporary base (should be none after a run).
  std::vector<std::string> TempLeftovers() const;

  std::filesystem::path dir_;       // the game's folder
  std::filesystem::path temp_base_; // TMPDIR of the child
  std::string exe_;
};

// The message text is on standard error (headless message boxes).
::testing::AssertionResult ShowedMessage(const platform::RChildResult& r, const std::string& text);
