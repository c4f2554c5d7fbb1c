// The score, lives and health of the running game, with the captions and
// show flags that put them in the window caption. The built-in variables of
// the same names and the score actions change them; a game start sets score
// and lives again, a saved game carries score, lives and health.
#pragma once

#include <cstdint>
#include <string>

struct ScoreState {
  int32_t score = 0;
  bool show_score = true;
  // Set once show_score has been assigned or the caption action ran: from
  // then on the caption shows the score even at 0.
  bool score_requested = false;
  std::string caption_score = "Score: ";
  int32_t lives = -1;
  bool show_lives = false;
  std::string caption_lives = "Lives: ";
  double health = 100;
  bool show_health = false;
  std::string caption_health = "Health: ";
};

extern ScoreState g_score;

// Gives every value its start-up value.
void ResetScoreState();
