/*
 * Reads and writes the highscore table in the current user's key store, one scrambled string value
 * per rank, with nothing cached between calls. Reads decode a rank's value and fall back to the
 * nobody entry. Every writer goes through ChangeTable, handing the key store a function that
 * builds the values to write. AddHighscore reads all ten ranks inside that function, so finding
 * the place and shifting the ranks below it rest on one reading of the store.
 */
#include "highscores/table.h"

#include "core/loop/run_state.h"
#include "platform/files/key_store.h"
#include "script/error_report.h"

namespace {

using platform::KeyRoot;
using platform::RKeyValue;

constexpr size_t kScoreBytes = 4;
constexpr char kFirstLetter = 'A';

RHighscoreLook g_look;

std::string TableKey() { return "\\Software\\Vantrel\\Scores\\" + std::to_string(g_run.game_id); }
std::string RankValueName(int32_t rank) { return "Rank" + std::to_string(rank); }
bool IsRank(int32_t rank) { return rank >= 1 && rank <= kHighscoreRanks; }

// The sum wraps modulo 256 through the uint8_t cast; for game id 1, position 0 gets 12 and
// position 1 gets 25.
uint8_t Offset(size_t position, int32_t game_id) {
  return uint8_t(uint32_t(game_id) * 7u + uint32_t(position) * 13u + 5u);
}

// Only 'A'..'P' map to 0..15; any other character gives -1, which makes DecodeHighscore reject the
// text.
int LetterValue(char c) { return c >= kFirstLetter && c < kFirstLetter + 16 ? c - kFirstLetter : -1; }

RHighscoreEntry Nobody() { return {g_look.nobody, 0}; }

}  // namespace

RHighscoreLook& HighscoreLook() { return g_look; }
void ResetHighscoreLook() { g_look = RHighscoreLook(); }

std::string EncodeHighscore(const std::string& name, int32_t score, int32_t game_id) {
  std::string bytes;
  // Least significant byte first: a score of 300 (0x12C) gives the bytes 0x2C, 0x01, 0, 0.
  for (size_t i = 0; i < kScoreBytes; ++i) bytes += char(uint32_t(score) >> (8 * i));
  bytes += name;
  std::string text;
  text.reserve(bytes.size() * 2);
  for (size_t p = 0; p < bytes.size(); ++p) {
    // The addition wraps modulo 256 and decoding subtracts the same offset; for example 0x2C plus
    // 12 is 0x38, written as "DI".
    const uint8_t b = uint8_t(uint8_t(bytes[p]) + Offset(p, game_id));
    text += char(kFirstLetter + (b >> 4));
    text += char(kFirstLetter + (b & 15));
  }
  return text;
}

bool DecodeHighscore(const std::string& text, int32_t game_id, RHighscoreEntry& entry) {
  if (text.size() % 2 != 0) return false;
  const size_t count = text.size() / 2;
  // Fewer than four bytes cannot hold a score; the upper bound matches the longest value
  // StoredEntry writes.
  if (count < kScoreBytes || count > kHighscoreEntryBytes) return false;
  std::string bytes;
  for (size_t p = 0; p < count; ++p) {
    const int high = LetterValue(text[2 * p]);
    const int low = LetterValue(text[2 * p + 1]);
    if (high < 0 || low < 0) return false;
    // Subtracting the offset wraps back through the uint8_t cast, undoing the addition made in
    // encoding.
    bytes += char(uint8_t(high * 16 + low - Offset(p, game_id)));
  }
  uint32_t score = 0;
  for (size_t i = 0; i < kScoreBytes; ++i) score |= uint32_t(uint8_t(bytes[i])) << (8 * i);
  entry.score = int32_t(score);
  entry.name = bytes.substr(kScoreBytes);
  return true;
}

namespace {

// The entry a stored value holds, or the nobody entry.
RHighscoreEntry EntryOf(bool stored, const RKeyValue& value) {
  RHighscoreEntry entry;
  // A value of another kind is treated like a missing one, as is one that fails to decode.
  if (!stored || value.kind != RKeyValue::String || !DecodeHighscore(value.text, g_run.game_id, entry))
    return Nobody();
  return entry;
}

std::pair<std::string, RKeyValue> StoredEntry(int32_t rank, const RHighscoreEntry& entry) {
  RKeyValue value;
  value.kind = RKeyValue::String;
  // The name is cut so the encoded entry never exceeds kHighscoreEntryBytes and stays decodable.
  value.text =
      EncodeHighscore(entry.name.substr(0, kHighscoreEntryBytes - kScoreBytes), entry.score, g_run.game_id);
  return {RankValueName(rank), value};
}

// Writes the entries the change makes of the stored table in one
// replacement of the store file, so a kill leaves the old or the new table
// whole; a store that cannot be written (a full disk) is reported, as the
// game would otherwise believe the score kept.
bool ChangeTable(const std::function<platform::RNamedKeyValues(const platform::KeyValueReader&)>& change) {
  if (platform::KeyStoreUpdateValues(KeyRoot::CurrentUser, TableKey(), change)) return true;
  ShowRuntimeError("Failed to write the highscore table in " + TableKey(), false);
  return false;
}

}  // namespace

RHighscoreEntry ReadHighscoreEntry(int32_t rank) {
  if (!IsRank(rank)) return Nobody();
  RKeyValue value;
  const bool stored = platform::KeyStoreReadValue(KeyRoot::CurrentUser, TableKey(), RankValueName(rank), value);
  return EntryOf(stored, value);
}

std::string HighscoreName(int32_t rank) { return ReadHighscoreEntry(rank).name; }
int32_t HighscoreValue(int32_t rank) { return ReadHighscoreEntry(rank).score; }

void WriteHighscoreEntry(int32_t rank, const std::string& name, int32_t score) {
  if (!IsRank(rank)) return;
  ChangeTable([&](const platform::KeyValueReader&) {
    // Only this rank is written, so the other stored ranks stay as they are.
    return platform::RNamedKeyValues{StoredEntry(rank, {name, score})};
  });
}

int32_t AddHighscore(const std::string& name, int32_t score) {
  int32_t place = -1;
  const bool written = ChangeTable([&](const platform::KeyValueReader& read) {
    std::vector<RHighscoreEntry> table;
    for (int32_t rank = 1; rank <= kHighscoreRanks; ++rank) {
      RKeyValue value;
      const bool stored = read(RankValueName(rank), value);
      table.push_back(EntryOf(stored, value));
    }
    // The place is set inside the change, and the caller sees it only when the write succeeded.
    place = -1;
    // The comparison is strict: with 500, 400, 400, 300 stored, a new 400 lands at rank 4.
    for (int32_t rank = 1; rank <= kHighscoreRanks && place < 0; ++rank)
      if (table[size_t(rank - 1)].score < score) place = rank;
    platform::RNamedKeyValues writes;
    if (place < 0) return writes;
    // The entries from the place on move down one rank; the old tenth drops out.
    table.insert(table.begin() + (place - 1), RHighscoreEntry{name, score});
    // After the insert the table holds eleven entries; only ranks place..10 are written, so the
    // old tenth is never stored again.
    for (int32_t rank = place; rank <= kHighscoreRanks; ++rank)
      writes.push_back(StoredEntry(rank, table[size_t(rank - 1)]));
    return writes;
  });
  return written ? place : -1;
}

void ClearHighscores() {
  ChangeTable([](const platform::KeyValueReader&) {
    platform::RNamedKeyValues writes;
    for (int32_t rank = 1; rank <= kHighscoreRanks; ++rank) writes.push_back(StoredEntry(rank, Nobody()));
    return writes;
  });
}

bool AddCurrentHighscore(int32_t score,
                         const std::function<std::string(const std::string& prompt, const std::string& name)>& ask) {
  // A score equal to the tenth does not qualify, matching AddHighscore's strict comparison; true
  // is returned even if the write then fails.
  if (score <= HighscoreValue(kHighscoreRanks)) return false;
  AddHighscore(ask("You reached a place in the highscore table.\rPlease provide your name.", kHighscoreDefaultName), score);
  return true;
}
