// The game's table of its ten best scores and the look of the window that
// shows it. The table lives only in the key store of the current user, under
// "\Software\Vantrel\Scores\" + the game id, one scrambled string value per
// rank ("Rank1" to "Rank10"); every read goes there and nothing of it is kept
// in memory, so it survives restarts and each game id has its own. Reading
// never creates the key; writing does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int32_t kHighscoreRanks = 10;
// The longest entry a stored value may hold: 4 score bytes and the name.
constexpr size_t kHighscoreEntryBytes = 256;

struct RHighscoreEntry {
  std::string name;
  int32_t score = 0;
};

// How the highscore window looks; set by the game, kept for the rest of the
// run. The nobody text also names every entry that is not stored.
struct RHighscoreLook {
  int32_t background = -1;  // background index; none when it names no background
  bool border = true;
  int32_t back_color = 15793151;
  int32_t new_color = 255;
  int32_t other_color = 0;
  std::string font_name = "Times New Roman";
  int32_t font_size = 12;
  int32_t font_style = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strikeout
  std::string caption = "Top Ten Players";
  std::string nobody = "<nobody>";
  std::string close_text = "press <Escape> to close";
};

RHighscoreLook& HighscoreLook();
// Back to the start-up look.
void ResetHighscoreLook();

// The stored entry of rank 1..10, or the nobody text and 0 when the rank is
// outside 1..10, or its value is missing or unreadable.
RHighscoreEntry ReadHighscoreEntry(int32_t rank);
std::string HighscoreName(int32_t rank);
int32_t HighscoreValue(int32_t rank);
// The writers below change the table in one replacement of the store file
// (a kill leaves the old or the new table whole) and report a store that
// cannot be written as a run-time error.
//
// Stores the entry at rank 1..10 (others are ignored); a name too long for
// an entry is cut.
void WriteHighscoreEntry(int32_t rank, const std::string& name, int32_t score);
// Puts the entry at the first rank whose stored score is strictly lower; the
// ranks from there move down one and the old tenth drops out. Returns that
// rank, or -1 when no stored score is lower (nothing changes: equal scores
// stay above a new one) or the table could not be written.
int32_t AddHighscore(const std::string& name, int32_t score);
// Stores the nobody text with score 0 at every rank.
void ClearHighscores();
// The name a new entry takes when the player gives none of their own.
inline constexpr const char* kHighscoreDefaultName = "player";

// When the score beats the one stored at rank 10, asks for the player's name
// (the prompt and the default name) and adds the entry; true when asked.
bool AddCurrentHighscore(int32_t score,
                         const std::function<std::string(const std::string& prompt, const std::string& name)>& ask);
// Enters the score into the table with an empty name when it qualifies,
// shows the window (the new row taking the name the player types) and then
// stores the typed name at the new row. When no window can be shown, or the
// messages are asked for on standard error, it writes one line there instead
// (the caption, the place and the default name in brackets, as an input box
// does) and stores the default name; a window on a display without a user
// writes the line too, with the name typed.
void ShowHighscore(int32_t score);

// The scrambled form of an entry for a game id: the score's four bytes
// (least significant first, two's complement, so negative scores read back
// unchanged) then the name's bytes, each offset by an amount of its position
// and the game id, each written as two letters 'A'..'P', high half first.
std::string EncodeHighscore(const std::string& name, int32_t score, int32_t game_id);
// False for text that is not pairs of those letters, or that holds fewer
// than the four score bytes or more than kHighscoreEntryBytes.
bool DecodeHighscore(const std::string& text, int32_t game_id, RHighscoreEntry& entry);
