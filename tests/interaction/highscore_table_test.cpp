// The highscore table in the key store: the nobody entries, the insertion
// rule, what is stored and how, values that are damaged or foreign, tables
// per game id, the look settings, and the table drawn into the room.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <tuple>

#include "core/resources/font_table.h"
#include "core/resources/resource_table.h"
#include "core/resources/font.h"
#include "core/loop/run_state.h"
#include "highscores/table.h"
#include "graphics/text.h"
#include "platform/files/key_store.h"
#include "tests/support/fixtures/drawing_support.h"
#include "tests/support/fixtures/file_fixture.h"
#include "tests/support/fixtures/gl_fixture.h"

namespace {

using platform::KeyRoot;
using platform::RKeyValue;

class HighscoreTable : public filetest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    ResetHighscoreLook();
  }
  void TearDown() override {
    ResetHighscoreLook();
    EXPECT_TRUE(TakeMessages().empty()) << "the table reports no errors";
    FileTest::TearDown();
  }
  const std::string key_ = "\\Software\\Vantrel\\Scores\\4242";

  // "name:score" of ranks 1..10, as the built-ins read them.
  static std::vector<std::string> Table() {
    std::vector<std::string> rows;
    for (double rank = 1; rank <= 10; ++rank)
      rows.push_back(Call("highscore_name", {rank}).Str() + ":" +
                     std::to_string(int64_t(Call("highscore_value", {rank}).real)));
    return rows;
  }
  static std::vector<std::string> Rows(std::vector<std::string> top, const std::string& rest) {
    while (top.size() < 10) top.push_back(rest);
    return top;
  }
  void StoreRaw(int rank, const RKeyValue& value) const {
    platform::KeyStoreWriteValue(KeyRoot::CurrentUser, key_, "Rank" + std::to_string(rank), value);
  }
};

TEST_F(HighscoreTable, ANewTableReadsNobodyWithoutCreatingTheKey) {
  EXPECT_EQ(Table(), Rows({}, "<nobody>:0"));
  for (double rank : {0.0, 11.0, -1.0, 4294967297.0, 1e300})
    EXPECT_EQ(Call("highscore_name", {rank}).Str() + ":" + std::to_string(Call("highscore_value", {rank}).real),
              "<nobody>:0.000000")
        << rank;
  EXPECT_FALSE(platform::KeyStoreKeyExists(KeyRoot::CurrentUser, key_)) << "reading never creates the key";

  Call("highscore_clear");
  RKeyValue v;
  for (int rank = 1; rank <= 10; ++rank)
    EXPECT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, key_, "Rank" + std::to_string(rank), v)) << rank;
  EXPECT_FALSE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, key_, "Rank11", v));
  EXPECT_EQ(Table(), Rows({}, "<nobody>:0"));
}

TEST_F(HighscoreTable, AnEntryGoesAboveTheFirstLowerScoreAndTheTenthDropsOut) {
  for (int i = 0; i < 10; ++i) Call("highscore_add", {"p" + std::to_string(i), 100.0});
  EXPECT_EQ(Table(), (std::vector<std::string>{"p0:100", "p1:100", "p2:100", "p3:100", "p4:100", "p5:100", "p6:100",
                                               "p7:100", "p8:100", "p9:100"}))
      << "equal scores stay above a new one";
  Call("highscore_add", {"same", 100.0});
  Call("highscore_add", {"lower", 99.6});  // rounds to 100
  EXPECT_EQ(Table()[9], "p9:100") << "a score no better than all ten changes nothing";
  Call("highscore_add", {"best", 101.0});
  EXPECT_EQ(Table(), (std::vector<std::string>{"best:101", "p0:100", "p1:100", "p2:100", "p3:100", "p4:100",
                                               "p5:100", "p6:100", "p7:100", "p8:100"}));

  Call("highscore_clear");
  Call("highscore_add", {"a", 30.0});
  Call("highscore_add", {"b", 10.0});
  Call("highscore_add", {"c", 20.0});
  Call("highscore_add", {"d", 20.0});
  Call("highscore_add", {5.0, 0.5});  // a real name is the empty text; 0.5 rounds to 0: not above 0
  Call("highscore_add", {"e", 1.5});
  EXPECT_EQ(Table(), Rows({"a:30", "c:20", "d:20", "b:10", "e:2"}, "<nobody>:0"));
  EXPECT_EQ(AddHighscore("f", 25), 2);
  // The clearing action empties the table as the built-in does.
  Call("action_highscore_clear");
  EXPECT_EQ(Table(), Rows({}, "<nobody>:0"));
  EXPECT_EQ(AddHighscore("g", -1), -1);
}

TEST_F(HighscoreTable, NegativeScoresLongNamesAndEveryByteReadBack) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += char(b);
  WriteHighscoreEntry(1, "minus", -123456);
  WriteHighscoreEntry(2, every_byte.substr(0, 252), INT32_MIN);
  WriteHighscoreEntry(3, std::string(300, 'n'), INT32_MAX);  // cut to what an entry holds
  WriteHighscoreEntry(11, "nowhere", 5);                     // no such rank: nothing stored
  EXPECT_EQ(HighscoreValue(1), -123456);
  EXPECT_EQ(HighscoreName(2), every_byte.substr(0, 252));
  EXPECT_EQ(HighscoreValue(2), INT32_MIN);
  EXPECT_EQ(HighscoreName(3), std::string(252, 'n'));
  EXPECT_EQ(HighscoreValue(3), INT32_MAX);
  RKeyValue v;
  EXPECT_FALSE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, key_, "Rank11", v));

  // The stored text is scrambled with the game id: pairs of letters A..P.
  const std::string stored = EncodeHighscore("minus", -123456, 4242);
  ASSERT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, key_, "rank1", v));
  EXPECT_EQ(v.text, stored);
  EXPECT_EQ(stored.size(), 2u * (4 + 5));
  EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
  EXPECT_EQ(stored.find("minus"), std::string::npos);
  EXPECT_NE(EncodeHighscore("minus", -123456, 4243), stored);
}

TEST_F(HighscoreTable, DamagedValuesReadAsTheNobodyEntry) {
  RKeyValue text;
  auto stored = [&](const std::string& s) {
    text.kind = RKeyValue::String;
    text.text = s;
    return text;
  };
  const std::string good = EncodeHighscore("ok", 7, 4242);
  const std::string full = EncodeHighscore(std::string(252, 'x'), 9, 4242);  // 256 bytes: the most
  RKeyValue dword;
  dword.kind = RKeyValue::Dword;
  dword.dword = 5;
  StoreRaw(1, stored(good));
  StoreRaw(2, stored(good.substr(1)));          // odd length
  StoreRaw(3, stored(good.substr(0, 6)));       // three bytes: not even the score
  StoreRaw(4, stored("Q" + good.substr(1)));    // a letter out of the range
  StoreRaw(5, stored("aa" + good.substr(2)));   // lower case
  StoreRaw(6, stored(full + "AA"));             // 257 bytes
  StoreRaw(7, stored(full));
  StoreRaw(8, dword);
  StoreRaw(9, stored(""));
  StoreRaw(10, stored(EncodeHighscore("", -3, 4242)));
  Call("highscore_set_strings", {"Best", "(empty)", "Esc"});
  EXPECT_EQ(Table(), (std::vector<std::string>{"ok:7", "(empty):0", "(empty):0", "(empty):0", "(empty):0",
                                               "(empty):0", std::string(252, 'x') + ":9", "(empty):0", "(empty):0",
                                               ":-3"}));
  // The table stays usable: an entry goes above the first lower score.
  Call("highscore_add", {"new", 1.0});
  EXPECT_EQ(Table()[1], "new:1");
}

TEST_F(HighscoreTable, EachGameIdHasItsOwnTable) {
  Call("highscore_add", {"here", 50.0});
  g_run.game_id = 7;
  EXPECT_EQ(Table(), Rows({}, "<nobody>:0"));
  Call("highscore_add", {"there", 60.0});
  EXPECT_EQ(Table()[0], "there:60");
  RKeyValue v;
  EXPECT_TRUE(platform::KeyStoreReadValue(KeyRoot::CurrentUser, "Software\\Vantrel\\Scores\\7", "Rank1", v));
  g_run.game_id = 4242;
  EXPECT_EQ(Table(), Rows({"here:50"}, "<nobody>:0"));
}

// A store that cannot be written (here a folder in the file's place, as a
// full disk would refuse it) loses no score silently: each writer says so,
// as the registry writers do, and the table keeps what it held.
TEST_F(HighscoreTable, AStoreThatCannotBeWrittenIsReported) {
  Call("highscore_add", {"kept", 5.0});
  const std::string store = platform::KeyStoreFile(KeyRoot::CurrentUser);
  ASSERT_TRUE(std::filesystem::remove(store));
  std::filesystem::create_directory(store);
  const std::string failed = "Failed to write the highscore table in " + key_;
  EXPECT_EQ(AddHighscore("lost", 9), -1);
  Call("highscore_clear");
  WriteHighscoreEntry(1, "lost", 10);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>(3, failed));
  std::filesystem::remove(store);
  Call("highscore_add", {"after", 1.0});
  EXPECT_EQ(Table(), Rows({"after:1"}, "<nobody>:0"));
}

// Writes take time linear in the store's size: in a store of 40,000 keys
// (all kept) one highscore and one registry value are each written well
// within seconds even under the sanitizers, where rewriting the store once
// per rank and merging its keys pairwise took most of a minute.
TEST_F(HighscoreTable, WritesInALargeStoreStayFastAndKeepItsKeys) {
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += "[Software\\Other\\" + std::to_string(i) + "]\n\"v\"=\"" + std::to_string(i) + "\"\n\n";
  std::filesystem::create_directories(platform::KeyStoreFolder());
  Write(platform::KeyStoreFile(KeyRoot::CurrentUser).substr(folder_.size() + 1), text);
  using Clock = std::chrono::steady_clock;
  for (const char* function : {"highscore_add", "registry_write_string"}) {
    const auto start = Clock::now();
    Call(function, {"name", 10.0});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 10.0) << function;
  }
  EXPECT_EQ(Table()[0], "name:10");
  const std::string after = Read(platform::KeyStoreFile(KeyRoot::CurrentUser).substr(folder_.size() + 1));
  EXPECT_EQ(after.substr(0, text.size()), text);
}

// The look's fields in one comparable value.
auto Fields(const RHighscoreLook& l) {
  return std::tuple(l.background, l.border, l.back_color, l.new_color, l.other_color, l.font_name, l.font_size,
                    l.font_style, l.caption, l.nobody, l.close_text);
}

TEST_F(HighscoreTable, LookSettingsAreKept) {
  using S = std::string;
  RHighscoreLook& look = HighscoreLook();
  EXPECT_EQ(Fields(look), std::tuple(-1, true, 15793151, 255, 0, S("Times New Roman"), 12, 0, S("Top Ten Players"),
                                     S("<nobody>"), S("press <Escape> to close")));
  Call("highscore_set_background", {3.0});
  Call("highscore_set_border", {0.49});
  Call("highscore_set_colors", {1.0, 2.0, 3.5});
  Call("highscore_set_font", {"Arial", 9.5, 3.0});
  Call("highscore_set_strings", {"Hall", "-", "bye"});
  EXPECT_EQ(Fields(look), std::tuple(3, false, 1, 2, 4, S("Arial"), 10, 3, S("Hall"), S("-"), S("bye")));
  for (double other_style : {4.0, -1.0, 1e12}) {
    Call("highscore_set_font", {"Courier New", 8.0, other_style});
    EXPECT_EQ(look.font_style, 3) << other_style << " keeps the style";
  }
  Call("highscore_set_font", {"Courier New", 8.0, 1.0});
  EXPECT_EQ(look.font_style, 1);
  Call("highscore_set_border", {0.5});
  EXPECT_TRUE(look.border);
}

// The table drawn with a font of solid 10 x 16 blocks: names at the left,
// scores ending at the right edge, rows a tenth of the height apart.
class HighscoreDrawing : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    folder_ = std::filesystem::temp_directory_path() / ("highscore_draw_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    const char* config = getenv("XDG_CONFIG_HOME");
    had_config_ = config != nullptr;
    if (config) old_config_ = config;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    g_run.game_id = 99;
    static int32_t sprite = drawtest::AddBlockSprite(95, 10, 16, true);
    FontTable().Clear();
    SetDrawFont(AddSpriteFont(sprite, 32, false, 0));
    UseRegion(320, 220);
    ClearDrawingArea(0);
    SetDrawColor(0xFFFFFF);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SetDrawFont(-1);
    FontTable().Clear();
    if (had_config_) setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool Lit(int x, int y) { return (Rgb(x, y) & 0xFFFFFF) != 0; }

  std::filesystem::path folder_;
  std::string old_config_;
  bool had_config_ = false;
};

TEST_F(HighscoreDrawing, RowsAreATenthApartWithScoresRightAligned) {
  AddHighscore("ab", 1234);
  AddHighscore("c", 5);
  drawtest::Call("draw_highscore", {RValue(0.0), RValue(0.0), RValue(300.0), RValue(200.0)});
  // Rank 1: "ab" over x 0..19, "1234" over x 260..299, rows from y 0.
  EXPECT_TRUE(Lit(0, 0) && Lit(19, 15) && !Lit(20, 5));
  EXPECT_TRUE(!Lit(259, 5) && Lit(260, 5) && Lit(299, 15) && !Lit(300, 5));
  // Rank 2 starts 20 pixels lower: "c" and "5".
  EXPECT_TRUE(Lit(0, 20) && !Lit(10, 25) && Lit(290, 20) && !Lit(289, 25));
  // Rank 10: the nobody entry at y 180.
  EXPECT_TRUE(Lit(0, 180) && Lit(79, 195) && !Lit(80, 185) && Lit(290, 180) && !Lit(0, 196 + 3));
}

}  // namespace
