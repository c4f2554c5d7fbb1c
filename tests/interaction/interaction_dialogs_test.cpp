// The built-ins that ask the player through a modal window: the highscore
// window with its name entry, the popup menu, and the colour, file and
// folder dialogs, driven by pushed input. Each leaves the input cleared and
// the current folder as it was.
#include <unistd.h>

#include <filesystem>

#include "core/loop/score_state.h"
#include "core/loop/input_state.h"
#include "highscores/table.h"
#include "tests/support/fixtures/file_fixture.h"
#include "tests/support/fixtures/sdl_events.h"
#include "windows/highscore_window.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "ui/label.h"

namespace {

// The file fixture supplies folder_ and the files. Video is started for the modal windows. The
// highscore look is reset on both sides of each test, and a message left unconsumed by a test
// fails it.
class InteractionDialogs : public filetest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    uitest::StartVideo();
    ResetHighscoreLook();
  }
  void TearDown() override {
    ResetHighscoreLook();
    EXPECT_TRUE(TakeMessages().empty());
    FileTest::TearDown();
  }
  // Ranks 1..10 as "name:score".
  static std::vector<std::string> Table() {
    std::vector<std::string> rows;
    // Rank 1 comes first, so index i holds rank i + 1.
    for (int32_t rank = 1; rank <= 10; ++rank) rows.push_back(HighscoreName(rank) + ":" + std::to_string(HighscoreValue(rank)));
    return rows;
  }
  static void FillTable() {
    // Rank r ends up holding p(11 - r) with score 100 × (11 - r); for example, index 5 is rank 6,
    // p5:500.
    for (int i = 10; i >= 1; --i) AddHighscore("p" + std::to_string(i), 100 * i);
  }
  static std::string Cwd() { return std::filesystem::current_path().string(); }
};

}  // namespace

TEST_F(InteractionDialogs, HighscoreShowEntersTheScoreAndStoresTheTypedName) {
  FillTable();
  // "Bob", then Backspace, then "x" types "Box".
  uitest::PushText("Bob");
  uitest::PushKey(SDLK_BACKSPACE);
  uitest::PushText("x");
  uitest::PushKey(SDLK_RETURN);
  // A key is set here so that the check below shows the window cleared the input.
  SetKeyboardKey(65);
  // 450.4 is stored as 450 at rank 7, between p5:500 and p4:400. Everything below moves down, and
  // p1:100 drops off.
  EXPECT_EQ(Call("highscore_show", {450.4}).real, 0);
  EXPECT_EQ(GetKeyboardKey(), 0) << "input cleared";
  std::vector<std::string> table = Table();
  EXPECT_EQ(table[5], "p5:500");
  EXPECT_EQ(table[6], "Box:450");
  EXPECT_EQ(table[7], "p4:400");
  EXPECT_EQ(table[9], "p2:200") << "the old tenth dropped out";

  // Escape keeps what was typed, nothing at all included.
  uitest::PushKey(SDLK_ESCAPE);
  Call("highscore_show", {2000.0});
  EXPECT_EQ(Table()[0], ":2000");
  // A score that does not enter the table shows it unchanged.
  uitest::PushText("ignored");
  uitest::PushKey(SDLK_RETURN);
  Call("highscore_show", {200.0});
  EXPECT_EQ(Table()[9], "p3:300");
  EXPECT_EQ(GetHighscoreForm().Name[9]->text, "p3");
}

TEST_F(InteractionDialogs, HighscoreShowExtSetsTheLookButBackgroundColourAndStyle) {
  Call("highscore_set_colors", {111.0, 222.0, 333.0});
  Call("highscore_set_font", {"Arial", 10.0, 2.0});
  uitest::PushKey(SDLK_RETURN);
  // The arguments are score 5, background 7, border 0.2 (off), the new entry's colour, the other
  // colour, the font name and size 20.4, which becomes 20. The back colour 111 and style 2 set
  // beforehand are kept.
  Call("highscore_show_ext", {5.0, 7.0, 0.2, double(0xFF00), double(0x80), "Courier New", 20.4});
  const RHighscoreLook& look = HighscoreLook();
  EXPECT_EQ(look.background, 7);
  EXPECT_FALSE(look.border);
  EXPECT_EQ(look.new_color, 0xFF00);
  EXPECT_EQ(look.other_color, 0x80);
  EXPECT_EQ(look.font_name, "Courier New");
  EXPECT_EQ(look.font_size, 20);
  EXPECT_EQ(look.back_color, 111);
  EXPECT_EQ(look.font_style, 2);
  THighscoreForm& form = GetHighscoreForm();
  EXPECT_FALSE(form.ScoreForm().bordered);
  EXPECT_FALSE(form.BackImage->visible) << "7 names no background";
  // 0xFF00 gives green, so the low byte of a colour is its red.
  EXPECT_EQ(form.Name[0]->text_color, (ui::Color{0, 0xFF, 0}));
  EXPECT_EQ(Table()[0], ":5");
}

TEST_F(InteractionDialogs, TheHighscoreActionReadsItsFontText) {
  g_score.score = 70;
  uitest::PushText("Al");
  uitest::PushKey(SDLK_RETURN);
  // The font text's fields after name, size and colour are four flags worth 1, 2, 4 and 8 in
  // order. "1,0,1,0" therefore gives 1 | 4, and the second argument 1 turns the border on.
  Call("action_highscore_show", {-1.0, 1.0, 255.0, 0.0, "Arial,14,255,1,0,1,0"});
  const RHighscoreLook& look = HighscoreLook();
  EXPECT_EQ(look.font_name, "Arial");
  EXPECT_EQ(look.font_size, 14);
  EXPECT_EQ(look.font_style, 1 | 4);
  EXPECT_TRUE(look.border);
  EXPECT_EQ(Table()[0], "Al:70");

  // Strikeout is kept with the rest of the style, down to the labels' font.
  g_score.score = 0;
  uitest::PushKey(SDLK_RETURN);
  Call("action_highscore_show", {-1.0, 1.0, 255.0, 0.0, "Arial,14,255,0,1,0,1"});
  EXPECT_EQ(look.font_style, 2 | 8);
  EXPECT_TRUE(GetHighscoreForm().Name[0]->font.strikeout);
  EXPECT_TRUE(GetHighscoreForm().Name[0]->font.italic);
  EXPECT_FALSE(GetHighscoreForm().Name[0]->font.underline);

  // A font text that is no font: the error is reported and nothing shows.
  Call("action_highscore_show", {-1.0, 0.0, 255.0, 0.0, "Arial,big"});
  EXPECT_EQ(TakeMessages().size(), 1u);
  EXPECT_TRUE(look.border);
  EXPECT_EQ(Table()[1], "<nobody>:0");
}

TEST_F(InteractionDialogs, AddingTheCurrentScoreAsksOnlyWhenItBeatsTheTenth) {
  FillTable();
  std::vector<std::string> asked;
  auto ask = [&](const std::string& prompt, const std::string& name) {
    asked.push_back(prompt + "/" + name);
    return std::string("Zed");
  };
  // 100 only ties the tenth score (p1:100), so no prompt is shown and false is returned.
  EXPECT_FALSE(AddCurrentHighscore(100, ask)) << "equal to the tenth";
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(AddCurrentHighscore(101, ask));
  // The ask callback receives the prompt and the default name "player", and what it returns is
  // stored.
  EXPECT_EQ(asked, std::vector<std::string>{"You reached a place in the highscore table.\rPlease provide your name./player"});
  EXPECT_EQ(Table()[9], "Zed:101");
}

// Every window is closed with Escape. Each must give its cancel answer, leave no key set and leave
// the current folder unchanged.
TEST_F(InteractionDialogs, CancelledWindowsGiveTheirCancelAnswers) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    RValue cancelled;
  } cases[] = {
      {"show_menu", {"a|b", 7.0}, 7.0},
      {"show_menu_pos", {10.0, 10.0, "a|b", "x"}, 0.0},
      {"get_color", {255.0}, -1.0},
      {"get_open_filename", {"Text|*.txt", "a.txt"}, ""},
      {"get_save_filename", {"", "a.txt"}, ""},
      {"get_directory", {""}, ""},
      {"get_directory_alt", {"Pick", ""}, ""},
  };
  const std::string here = Cwd();
  // show_menu gives its default 7. show_menu_pos gives 0 when its default is the text "x".
  // get_color gives -1, and the file and folder dialogs give the empty string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::PushKey(SDLK_ESCAPE);
    SetKeyboardKey(65);
    const RValue got = Call(c.name, c.args);
    // The type is compared first; the value is then read as text or as a real to match it.
    EXPECT_EQ(got.IsString(), c.cancelled.IsString());
    if (got.IsString()) EXPECT_EQ(got.Str(), c.cancelled.Str());
    else EXPECT_EQ(got.real, c.cancelled.real);
    EXPECT_EQ(GetKeyboardKey(), 0) << "input cleared";
    EXPECT_EQ(Cwd(), here);
  }
  // No Escape is pushed here, because an empty item list answers without opening the window.
  EXPECT_EQ(Call("show_menu_pos", {0.0, 0.0, "", 3.0}).real, 3.0) << "no items: the default at once";
}

TEST_F(InteractionDialogs, ConfirmedDialogsGiveTheChoice) {
  std::filesystem::create_directories(PathOf("saves/old"));
  Write("saves/one.sav", "1");
  Write("notes.txt", "n");
  uitest::PushKey(SDLK_RETURN);
  // Return with the colour left unchanged answers the default given.
  EXPECT_EQ(Call("get_color", {double(0x123456)}).real, 0x123456) << "confirmed unchanged: the default";
  uitest::PushKey(SDLK_DOWN);
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(Call("show_menu_pos", {5.0, 5.0, "-|a|b", 9.0}).real, 0);

  // The open dialog: into a folder by name, then a file; the folder browsed
  // to does not stay current.
  const std::string here = Cwd();
  uitest::PushKey(SDLK_RETURN);  // the preset name is a folder: enter it
  uitest::PushText("one.sav");
  uitest::PushKey(SDLK_RETURN);
  // The dialog answers the full path under folder_, yet the current folder is the same afterwards.
  EXPECT_EQ(Call("get_open_filename", {"Saves|*.sav", "saves"}).Str(), folder_ + "/saves/one.sav");
  EXPECT_EQ(Cwd(), here);
  uitest::PushKey(SDLK_RETURN);
  // The save dialog answers the preset name joined to the folder even though no such file exists.
  EXPECT_EQ(Call("get_save_filename", {"", "new name.txt"}).Str(), folder_ + "/new name.txt");
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(Call("get_directory", {"saves"}).Str(), folder_ + "/saves");
  uitest::PushKey(SDLK_DOWN);  // selects the first row: the root
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(Call("get_directory_alt", {"Where?", folder_}).Str(), folder_);
}
