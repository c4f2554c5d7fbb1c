// Display, window and screen built-ins on a real (hidden, offscreen) window:
// region size and scale rules, full screen and back, caption and cursor,
// and screen shots written as PNG or BMP by the name's extension.
#include <filesystem>
#include <fstream>

#include "core/loading/game_settings.h"
#include "core/loop/run_state.h"
#include "platform/desktop/display_modes.h"
#include "core/loop/game_window.h"
#include "platform/desktop/sdl_window.h"
#include "tests/support/fixtures/drawing_support.h"
#include "tests/support/fixtures/gl_fixture.h"
#include "runner/process_reset.h"

namespace {

using V = RValue;
using drawtest::Call;
namespace fs = std::filesystem;

// The real part of a built-in's result, for the queries that answer with numbers.
double Real(const std::string& name, std::vector<RValue> args = {}) { return Call(name, std::move(args)).real; }

// Each test starts windowed at scale 1 with a 640 by 480 region and a 640 by 480 window at
// 100,100, so sizes set by one test do not carry into the next; TearDown undoes only full screen
// and the scale.
class WindowBuiltins : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    Call("window_set_fullscreen", {V(0.0)});
    Call("window_set_region_scale", {V(1.0), V(false)});
    Call("window_set_region_size", {V(640.0), V(480.0), V(1.0)});
    Call("window_set_rectangle", {V(100.0), V(100.0), V(640.0), V(480.0)});
  }
  void TearDown() override {
    Call("window_set_fullscreen", {V(0.0)});
    Call("window_set_region_scale", {V(1.0), V(0.0)});
  }
};

// A shrinking region with adaptwindow must shrink the window: the window's
// minimum size has to follow the new region before the new size is applied.
TEST_F(WindowBuiltins, RegionSizeGrowsTheWindowOnlyWhenItMustOrWhenAsked) {
  Call("window_set_region_size", {V(0.0), V(300.0), V(0.0)});
  EXPECT_EQ(Real("window_get_region_width"), 640) << "0 keeps the width";
  EXPECT_EQ(Real("window_get_region_height"), 300);
  // With the third argument 0 the window grows to hold a larger region but never shrinks; with 1
  // it takes the region's size either way.
  Call("window_set_region_size", {V(800.0), V(600.0), V(0.0)});
  EXPECT_EQ(Real("window_get_width"), 800) << "a larger region enlarges the window";
  EXPECT_EQ(Real("window_get_height"), 600);
  // Back to 640 by 480 with adapting, so the window is 640 wide before the smaller region is
  // tried.
  Call("window_set_region_size", {V(640.0), V(480.0), V(1.0)});
  EXPECT_EQ(Real("window_get_width"), 640);
  Call("window_set_region_size", {V(320.0), V(240.0), V(0.0)});
  EXPECT_EQ(Real("window_get_width"), 640) << "a smaller one leaves it";
  Call("window_set_region_size", {V(320.0), V(240.0), V(1.0)});
  EXPECT_EQ(Real("window_get_width"), 320) << "unless the window is to adapt";
  EXPECT_EQ(Real("window_get_height"), 240);
}

TEST_F(WindowBuiltins, TheScaleRaisesNewWindowSizes) {
  // At scale 2 the window takes the 640 by 480 region doubled, 1280 by 960, not the 100 by 100
  // asked for; at scale 0 the asked size stands.
  Call("window_set_region_scale", {V(2.0), V(0.0)});
  Call("window_set_size", {V(100.0), V(100.0)});
  EXPECT_EQ(Real("window_get_width"), 1280);
  EXPECT_EQ(Real("window_get_height"), 960);
  Call("window_set_region_scale", {V(0.0), V(0.0)});
  Call("window_set_size", {V(100.0), V(100.0)});
  EXPECT_EQ(Real("window_get_width"), 100);
  // A negative scale is stored as given and leaves the window at its size.
  Call("window_set_region_scale", {V(-1.0), V(1.0)});
  EXPECT_EQ(Real("window_get_region_scale"), -1);
  EXPECT_EQ(Real("window_get_width"), 100) << "a negative scale does not resize";
  Call("window_set_region_scale", {V(1.0), V(0.0)});
  // window_default gives the window the region's size at scale 1 and centres it across the
  // display: x is half of display width minus 640.
  Call("window_default");
  EXPECT_EQ(Real("window_get_width"), 640);
  EXPECT_EQ(Real("window_get_x"), (GetDisplayWidth() - 640) / 2);
}

TEST_F(WindowBuiltins, FullScreenKeepsTheWindowedGeometryForLater) {
  Call("window_set_fullscreen", {V(1.0)});
  // Asking for full screen a second time leaves it on.
  Call("window_set_fullscreen", {V(1.0)});
  EXPECT_EQ(Real("window_get_fullscreen"), 1);
  Call("window_set_size", {V(800.0), V(600.0)});
  // Only the windowed geometry is stored (the window itself reaches the
  // screen's size when the desktop has carried out the switch).
  EXPECT_EQ(g_window.client_width, 800);
  EXPECT_TRUE(g_window.full_screen);
  Call("window_set_showborder", {V(0.0)});
  EXPECT_EQ(Real("window_get_showborder"), 0);
  // The 800 by 600 set while full screen and the border turned off there both outlast the return
  // to windowed.
  Call("window_set_fullscreen", {V(0.0)});
  EXPECT_EQ(Real("window_get_width"), 800);
  EXPECT_EQ(Real("window_get_height"), 600);
  EXPECT_EQ(Real("window_get_showborder"), 0);
  // The border is turned back on, since TearDown does not restore it.
  Call("window_set_showborder", {V(1.0)});
}

TEST_F(WindowBuiltins, CaptionCursorAndColour) {
  Call("window_set_caption", {V("My game")});
  EXPECT_EQ(Call("window_get_caption").Str(), "My game");
  Call("window_set_caption", {V(5.0)});
  EXPECT_EQ(Call("window_get_caption").Str(), "") << "a real is the empty caption";
  Call("window_set_cursor", {V(-1.0)});
  EXPECT_FALSE(g_settings.show_cursor) << "the next restart starts without a cursor";
  Call("window_set_cursor", {V(0.0)});
  EXPECT_TRUE(g_settings.show_cursor);
  Call("window_set_cursor", {V(70000.0)});
  // 70000 wraps to 70000 - 65536 = 4464.
  EXPECT_EQ(Real("window_get_cursor"), 4464) << "held as a 16-bit number";
  Call("window_set_cursor", {V(0.0)});
  Call("window_set_color", {V(255.0)});
  EXPECT_EQ(Real("window_get_color"), 255);
  // A view that is not shown does not move the mouse.
  ClearViewMappings();
  // The mouse position is read first, to compare after the call for view 3.
  const double x = Real("window_mouse_get_x"), y = Real("window_mouse_get_y");
  Call("window_view_mouse_set", {V(3.0), V(5.0), V(7.0)});
  EXPECT_EQ(Real("window_mouse_get_x"), x);
  EXPECT_EQ(Real("window_mouse_get_y"), y);
}

TEST_F(WindowBuiltins, DisplayQueries) {
  EXPECT_GT(Real("display_get_width"), 0);
  EXPECT_GT(Real("display_get_height"), 0);
  // A size far beyond the display gives 0.
  EXPECT_EQ(Real("display_test_all", {V(123457.0), V(98765.0), V(0.0), V(0.0)}), 0);
  Call("set_automatic_draw", {V(0.0)});
  EXPECT_FALSE(g_run.automatic_draw);
  Call("set_automatic_draw", {V(1.0)});
  EXPECT_TRUE(g_run.automatic_draw);
}

// A set mode holds the window full screen at that mode; window settings
// that run later keep the mode on screen, and the display answers keep
// giving it, until the reset brings back the state the game asked for.
TEST_F(WindowBuiltins, ASetModeOutlastsLaterWindowSettingsUntilReset) {
  const double width = Real("display_get_width"), height = Real("display_get_height");
  ASSERT_EQ(Real("display_set_size", {V(width), V(height)}), 1);
  platform::WindowHandle form = GetWindowForm();
  ASSERT_TRUE(platform::WindowIsFullScreen(form));
  // These later settings, even the windowed one, leave the form full screen while
  // window_get_fullscreen gives the game's own 0.
  Call("window_set_showborder", {V(0.0)});
  Call("window_set_rectangle", {V(10.0), V(10.0), V(320.0), V(240.0)});
  Call("window_set_fullscreen", {V(1.0)});
  Call("window_set_fullscreen", {V(0.0)});
  EXPECT_TRUE(platform::WindowIsFullScreen(form));
  EXPECT_EQ(Real("window_get_fullscreen"), 0);
  EXPECT_EQ(Real("display_get_width"), width);
  EXPECT_EQ(Real("display_get_height"), height);
  Call("window_set_fullscreen", {V(1.0)});
  // After display_reset with full screen asked the form stays full screen; only the windowed
  // setting after it takes the form out.
  Call("display_reset");
  EXPECT_TRUE(platform::WindowIsFullScreen(form));
  EXPECT_EQ(Real("window_get_fullscreen"), 1);
  Call("window_set_fullscreen", {V(0.0)});
  EXPECT_FALSE(platform::WindowIsFullScreen(form));
  Call("window_set_showborder", {V(1.0)});
}

// A fresh start gives the desktop's mode back: the window a set mode held
// full screen leaves it, as at start-up.
TEST_F(WindowBuiltins, AFreshStartReleasesASetMode) {
  const double width = Real("display_get_width"), height = Real("display_get_height");
  ASSERT_EQ(Real("display_set_size", {V(width), V(height)}), 1);
  platform::WindowHandle form = GetWindowForm();
  ASSERT_TRUE(platform::DisplayModeHeldBy(form));

  // The reset releases the mode the form holds and takes it out of full screen.
  ResetProcessState();

  EXPECT_FALSE(platform::DisplayModeHeldBy(form));
  EXPECT_FALSE(platform::WindowIsFullScreen(form));
}

class ScreenSave : public GlTest {
 protected:
  // Each test gets a folder named by the process id, records errors from here on and draws into a
  // 64 by 48 region cleared to red; TearDown turns off secure mode, which one test sets.
  void SetUp() override {
    GlTest::SetUp();
    if (IsSkipped()) return;
    dir_ = fs::temp_directory_path() / ("screen_save_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    drawtest::StartRecordingErrors();
    UseRegion(64, 48);
    ClearDrawingArea(0x0000FF);  // red
  }
  void TearDown() override {
    g_run.secure_mode = false;
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing in TearDown.
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // The first n bytes of a file, fewer if it is shorter and none if it cannot be opened, for
  // checking a format's leading bytes.
  static std::string Head(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), std::streamsize(n));
    return bytes.substr(0, size_t(in.gcount()));
  }
  fs::path dir_;
};

TEST_F(ScreenSave, TheExtensionChoosesPngOrBmp) {
  // The extension is matched regardless of case; every other name, .jpg and no extension among
  // them, gives a BMP.
  for (const char* name : {"a.png", "b.PNG"}) {
    Call("screen_save", {V(Path(name))});
    EXPECT_EQ(Head(Path(name), 4), "\x89PNG") << name;
  }
  for (const char* name : {"c.bmp", "d.jpg", "noextension"}) {
    Call("screen_save", {V(Path(name))});
    EXPECT_EQ(Head(Path(name), 2), "BM") << name;
  }
  platform::RDecodedImage image;
  ASSERT_TRUE(platform::DecodeImageFile(Path("a.png"), image));
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);
  // The first pixel's bytes come in blue, green, red, alpha order.
  EXPECT_EQ(image.pixels[0], 0) << "blue";
  EXPECT_EQ(image.pixels[2], 255) << "red";
  EXPECT_EQ(image.pixels[3], 255) << "opaque";
  EXPECT_EQ(drawtest::ErrorCount(), 0u);
}

TEST_F(ScreenSave, PartsAreClippedToTheRegion) {
  Call("screen_save_part", {V(Path("part.png")), V(-10.0), V(-10.0), V(20.0), V(20.0)});
  platform::RDecodedImage image;
  ASSERT_TRUE(platform::DecodeImageFile(Path("part.png"), image));
  EXPECT_EQ(image.width, 20);
  EXPECT_EQ(image.height, 20);
  Call("screen_save_part", {V(Path("right.png")), V(100.0), V(0.0), V(20.0), V(20.0)});
  EXPECT_FALSE(fs::exists(Path("right.png"))) << "nothing left after clipping: nothing saved";
  EXPECT_EQ(drawtest::ErrorCount(), 0u) << "an empty part is no failure";
  Call("screen_save", {V(Path("no/such/folder/x.png"))});
  EXPECT_EQ(drawtest::ErrorCount(), 1u) << "a write that fails is reported";
}

// The colour 65280 is drawn at column 0 of row 10; reads left of the region clamp to column 0 and
// give that colour, while reads at or past the right and bottom edges give 0.
TEST_F(ScreenSave, DrawGetpixelReadsTheRegionAndClampsOnlyAtTheTopLeft) {
  ClearViewMappings();
  g_run.view_current = 0;
  Call("draw_set_color", {V(65280.0)});
  Call("draw_point", {V(0.0), V(10.0)});
  Call("draw_set_color", {V(0.0)});
  EXPECT_EQ(Real("draw_getpixel", {V(10.0), V(10.0)}), 255) << "the red clear colour";
  EXPECT_EQ(Real("draw_getpixel", {V(-5.0), V(10.0)}), 65280) << "left of the region: its first column";
  EXPECT_EQ(Real("draw_getpixel", {V(64.0), V(10.0)}), 0) << "right of the region";
  EXPECT_EQ(Real("draw_getpixel", {V(10.0), V(48.0)}), 0) << "below the region";
}

TEST_F(ScreenSave, SecureModeKeepsShotsInTheGamesFolder) {
  // Secure mode refuses a full path and a name climbing with .., each with one error and no file;
  // a plain name is written from the folder made current for that one call and set back after it.
  g_run.secure_mode = true;
  const std::string outside = Path("outside.png");
  Call("screen_save", {V(outside)});
  EXPECT_EQ(drawtest::LastError(), "In secure mode you cannot write file " + outside);
  EXPECT_FALSE(fs::exists(outside));
  Call("screen_save_part", {V("..\\up.bmp"), V(0.0), V(0.0), V(5.0), V(5.0)});
  EXPECT_EQ(drawtest::LastError(), "In secure mode you cannot write file ..\\up.bmp");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  Call("screen_save", {V("plain.png")});
  fs::current_path(cwd);
  EXPECT_TRUE(fs::exists(dir_ / "plain.png")) << "a plain name passes";
  // The two errors are the two refused writes; the plain name added none.
  EXPECT_EQ(drawtest::ErrorCount(), 2u);
}

}  // namespace
