// The extra actions: the mouse cursor, full-screen switching, web pages in
// secure mode, the audio CD without a drive, and screen shots.
#include <cstdlib>

#include "core/loading/game_settings.h"
#include "core/loop/input_state.h"
#include "core/loop/game_window.h"
#include "platform/files/file_ops.h"
#include "tests/actions/action_world.h"
#include "tests/support/fixtures/sprite_fixtures.h"
#include "core/loop/run_state.h"

namespace actiontest {
namespace {

// Fixture with one object and one instance of it at (0, 0) in a single room; the tests only need
// an instance to run actions on.
class ExtraActions : public ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    ObjectBuilder o;
    AddObject("o", o);
    Place(AddRoom("r"), 0, 0, 0);
  }
  // The window state, g_settings and g_run are shared, so each value a test here can change is put
  // back before the next test starts.
  void TearDown() override {
    SetWindowFullscreen(false);
    g_settings.show_cursor = true;
    SetWindowCursor(0);
    g_run.secure_mode = false;
    ActionWorld::TearDown();
  }
};

TEST_F(ExtraActions, CursorIsStoredEitherWay) {
  Start();
  // The sprite 3.4 is stored as 3, and a second argument of 0 hides the system cursor (window
  // cursor -1); the call after it with 1 shows it again (window cursor 0).
  Do("action_set_cursor", &Inst(0), {R(3.4), R(0)});
  EXPECT_EQ(g_run.cursor_sprite, 3);
  EXPECT_FALSE(g_settings.show_cursor);
  EXPECT_EQ(GetWindowCursor(), -1);
  Do("action_set_cursor", &Inst(0), {R(-1), R(1)});
  EXPECT_EQ(g_run.cursor_sprite, -1);
  EXPECT_TRUE(g_settings.show_cursor);
  EXPECT_EQ(GetWindowCursor(), 0);
}

TEST_F(ExtraActions, FullScreenChoices) {
  Start();
  // Starting windowed makes the first choice-0 toggle land on full screen and the second toggle go
  // back.
  SetWindowFullscreen(false);
  struct Case {
    double choice;
    bool want;
  } cases[] = {{0, true}, {0, false}, {2, true}, {2, true}, {1, false}, {7, true}, {-1, false}};
  for (const Case& c : cases) {
    Do("action_fullscreen", &Inst(0), {R(c.choice)});
    EXPECT_EQ(GetWindowFullscreen(), c.want) << c.choice;
  }
}

TEST_F(ExtraActions, WebPagesAreRefusedInSecureMode) {
  Start();
  g_run.secure_mode = true;
  Do("action_webpage", &Inst(0), {S("http://localhost/")});
  Do("action_splash_web", &Inst(0), {S("http://localhost/"), R(1)});
  Do("action_splash_web", &Inst(0), {S("http://localhost/"), R(0)});  // the splash window opens a browser too
  auto errors = TakeErrors();
  // One error per call, so both splash choices are refused as well as the plain web page.
  ASSERT_EQ(errors.size(), 3u);
  for (const std::string& e : errors) EXPECT_NE(e.find("In secure mode you cannot open webpages."), std::string::npos);
}

// With no desktop handler to start, the failure is reported; the browser
// choice of the splash action then drops the input spent meanwhile.
TEST_F(ExtraActions, AWebPageThatCannotOpenIsReported) {
  Start();
  const char* path = std::getenv("PATH");
  // An unset PATH is saved as an empty string, so it comes back set to empty rather than unset.
  const std::string saved = path ? path : "";
  setenv("PATH", spritetest::ScratchFolder("no_programs").c_str(), 1);
  Do("action_webpage", &Inst(0), {S("http://localhost/")});
  InputMouseDown(1);
  Do("action_splash_web", &Inst(0), {S("http://localhost/"), R(0.6)});
  // PATH is restored before any check, so a failing expectation cannot leave the process without
  // its search path.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(GetMouseButton(), 0);
  auto errors = TakeErrors();
  // One error from the web page action and one from the splash action.
  ASSERT_EQ(errors.size(), 2u);
  for (const std::string& e : errors) EXPECT_NE(e.find("Failed to open the webpage."), std::string::npos);
}

TEST_F(ExtraActions, CdActionsWithoutADriveAnswerFalse) {
  Start();
  Do("action_cd_play", &Inst(0), {R(1), R(2)});
  Do("action_cd_pause", &Inst(0), {});
  Do("action_cd_resume", &Inst(0), {});
  // Even right after play and resume, the playing question answers 0.
  EXPECT_EQ(Ask("action_cd_playing", &Inst(0), {}), 0);
  Do("action_cd_stop", &Inst(0), {});
  EXPECT_EQ(Ask("action_cd_present", &Inst(0), {}), 0);
}

TEST_F(ExtraActions, SnapshotWithoutANameIsReported) {
  Start();
  Do("action_snapshot", &Inst(0), {S("")});
  // An empty name gives exactly one error and nothing else.
  EXPECT_EQ(TakeErrors().size(), 1u);
}

}  // namespace
}  // namespace actiontest
