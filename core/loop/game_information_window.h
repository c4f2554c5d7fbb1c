// The game information window.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

constexpr int32_t kGameInformationVersion = 800;

// The game-information settings and page, as read from the game data.
struct RGameInformation {
  int32_t color = 0xFFFFE1;
  bool in_game_window = false;
  std::string caption;
  int32_t left = -1, top = -1, width = 600, height = 400;
  bool border = true;
  bool sizeable = true;
  bool stay_on_top = false;
  bool pause = true;
  // The page as rich text.
  std::string text;
};

extern RGameInformation g_game_information;

bool LoadGameInformation(CStream& s);
// Replaces the page by a file's content (rich or plain text); the window's
// settings stay. False for a missing or unreadable file, the page unchanged.
bool LoadGameInformationFile(const std::string& name);
