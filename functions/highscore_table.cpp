/*
 * Stores the highscore table in the platform key store under the current-user root, one string
 * value per rank, in a key named by the game id. An entry is the score as 4 little-endian bytes
 * followed by the name, each byte shifted by an offset from its position and the game id and
 * written as two letters from 'A' to 'P'. A missing, mistyped or undecodable value reads as the
 * look's nobody name with score 0. g_look is process-wide and ResetHighscoreLook restores its
 * defaults.
 */
#include "functions/highscore_table.h"

#include "core/loop/game_state.h"
#include "platform/key_store.h"

namespace {

using platform::KeyRoot;
using platform::RKeyValue;

constexpr size_t kScoreBytes = 4;
constexpr char kFirstLetter = 'A';

RHighscoreLook g_look;

std::string TableKey() { return "\\Software\\Vantrel\\Scores\\" + std::to_string(GameState.game_id); }
std::string RankValueName(int32_t rank) { return "Rank" + std::to_string(rank); }
bool IsRank(int32_t rank) { return rank >= 1 && rank <= kHighscoreRanks; }

// Offsets wrap mod 256; DecodeHighscore subtracts the same offset, so only the same game id
// reverses an encoding.
uint8_t Offset(size_t position, int32_t game_id) {
  return uint8_t(uint32_t(game_id) * 7u + uint32_t(position) * 13u + 5u);
}

int LetterValue(char c) { return c >= kFirstLetter && c < kFirstLetter + 16 ? c - kFirstLetter : -1; }

RHighscoreEntry Nobody() { return {g_look.nobody, 0}; }

}  // namespace

RHighscoreLook& HighscoreLook() { return g_look; }
void ResetHighscoreLook() { g_look = RHighscoreLook(); }

// A byte at position 0 with game id 0 gets offset 5, so a byte of 1 becomes 6 and is written as
// "AG".
std::string EncodeHighscore(const std::string& name, int32_t score, int32_t game_id) {
  std::string bytes;
  for (size_t i = 0; i < kScoreBytes; ++i) bytes += char(uint32_t(score) >> (8 * i));
  bytes += name;
  std::string text;
  text.reserve(bytes.size() * 2);
  for (size_t p = 0; p < bytes.size(); ++p) {
    const uint8_t b = uint8_t(uint8_t(bytes[p]) + Offset(p, game_id));
    text += char(kFirstLetter + (b >> 4));
    text += char(kFirstLetter + (b & 15));
  }
  return text;
}

bool DecodeHighscore(const std::string& text, int32_t game_id, RHighscoreEntry& entry) {
  if (text.size() % 2 != 0) return false;
  const size_t count = text.size() / 2;
  // Odd lengths, byte counts outside kScoreBytes..kHighscoreEntryBytes and letters past 'P' all
  // reject the text.
  if (count < kScoreBytes || count > kHighscoreEntryBytes) return false;
  std::string bytes;
  for (size_t p = 0; p < count; ++p) {
    const int high = LetterValue(text[2 * p]);
    const int low = LetterValue(text[2 * p + 1]);
    if (high < 0 || low < 0) return false;
    bytes += char(uint8_t(high * 16 + low - Offset(p, game_id)));
  }
  uint32_t score = 0;
  for (size_t i = 0; i < kScoreBytes; ++i) score |= uint32_t(uint8_t(bytes[i])) << (8 * i);
  entry.score = int32_t(score);
  entry.name = bytes.substr(kScoreBytes);
  return true;
}

RHighscoreEntry ReadHighscoreEntry(int32_t rank) {
  if (!IsRank(rank)) return Nobody();
  RKeyValue value;
  RHighscoreEntry entry;
  if (!platform::KeyStoreReadValue(KeyRoot::CurrentUser, TableKey(), RankValueName(rank), value) ||
      value.kind != RKeyValue::String || !DecodeHighscore(value.text, GameState.game_id, entry))
    return Nobody();
  return entry;
}

std::string HighscoreName(int32_t rank) { return ReadHighscoreEntry(rank).name; }
int32_t HighscoreValue(int32_t rank) { return ReadHighscoreEntry(rank).score; }

void WriteHighscoreEntry(int32_t rank, const std::string& name, int32_t score) {
  if (!IsRank(rank)) return;
  RKeyValue value;
  value.kind = RKeyValue::String;
  value.text = EncodeHighscore(name.substr(0, kHighscoreEntryBytes - kScoreBytes), score, GameState.game_id);
  platform::KeyStoreWriteValue(KeyRoot::CurrentUser, TableKey(), RankValueName(rank), value);
}

int32_t AddHighscore(const std::string& name, int32_t score) {
  for (int32_t rank = 1; rank <= kHighscoreRanks; ++rank) {
    // A new score must beat the one at a rank, so ties go below; lower entries move down one, the
    // last is dropped, and -1 means no place.
    if (HighscoreValue(rank) >= score) continue;
    for (int32_t j = kHighscoreRanks - 1; j >= rank; --j) {
      const RHighscoreEntry moved = ReadHighscoreEntry(j);
      WriteHighscoreEntry(j + 1, moved.name, moved.score);
    }
    WriteHighscoreEntry(rank, name, score);
    return rank;
  }
  return -1;
}

void ClearHighscores() {
  for (int32_t rank = 1; rank <= kHighscoreRanks; ++rank) WriteHighscoreEntry(rank, g_look.nobody, 0);
}

bool AddCurrentHighscore(int32_t score,
                         const std::function<std::string(const std::string& prompt, const std::string& name)>& ask) {
  // Checking the last rank first means ask is only called when a place is certain;
  // WriteHighscoreEntry cuts the returned name to fit.
  if (score <= HighscoreValue(kHighscoreRanks)) return false;
  AddHighscore(ask("You reached a place in the highscore table.\rPlease provide your name.", "player"), score);
  return true;
}
