// Splashes: the settings and their start values, the layout of pictures
// (fit, fixed scale, adapted window, full screen), the ways a splash ends,
// videos that end or loop, pictures found on the screen of a splash window,
// the video's sound in the mixer, and bad files ending cleanly with their
// messages.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "core/loop/run_state.h"
#include "core/loop/input_state.h"
#include "core/loop/player_windows.h"
#include "core/loop/splash_show.h"
#include "core/loop/game_window.h"
#include "graphics/window_overlay.h"
#include "platform/desktop/message_box.h"
#include "sound/sound_engine.h"
#include "tests/support/fixtures/file_fixture.h"
#include "tests/support/fixtures/gl_fixture.h"
#include "tests/support/fixtures/sdl_events.h"
#include "tests/support/fixtures/video_files.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "ui/modeless.h"
#include "ui/rich_text_view.h"
#include "ui/video_view.h"
#include "windows/splash_window.h"

namespace {

// A 24-bit BMP of one colour (0xRRGGBB).
std::string SolidBmp(int w, int h, uint32_t rgb) {
  // Each BMP pixel row is padded up to a multiple of four bytes. A width of 64 gives 192 bytes,
  // already a multiple; a width of 5 gives 15, padded to 16.
  const int row = (w * 3 + 3) / 4 * 4;
  // The 54 header bytes are the 14-byte file header plus the 40-byte info header, and the pixel
  // rows follow them. For the 64 x 32 picture this is 54 + 192 * 32 = 6198 bytes.
  const uint32_t size = 54 + uint32_t(row * h);
  std::string b(size, '\0');
  // Writes v at byte offset at in little-endian order, lowest byte first, as the BMP header fields
  // need.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  // The pixel data starts right after the two headers, at offset 54.
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  // A positive height means rows are stored bottom-up. With one colour the row order makes no
  // difference.
  put32(22, uint32_t(h));
  // Only the low byte of each field is set here. The other header fields, including compression,
  // stay zero from the string's fill.
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = 54 + size_t(y * row + x * 3);
      // BMP stores each pixel as blue, green, red, so the lowest byte of rgb goes first. For
      // 0xFF0000 the bytes are 00, 00, FF.
      b[at] = char(rgb), b[at + 1] = char(rgb >> 8), b[at + 2] = char(rgb >> 16);
    }
  return b;
}

// Colours of the test video's pictures in playing order. The video tests see red, then green,
// later white, and the third picture is blue.
const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Gives each test a file folder, default splash settings and a 64 x 32 red picture, and ends any
// splash afterwards.
class Splash : public filetest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    // SplashSettings() returns shared state, so it is reset here and no test sees another's
    // settings.
    SplashSettings() = RSplashSettings{};
    Write("wide.bmp", SolidBmp(64, 32, 0xFF0000));
  }
  void TearDown() override {
    form_.EndSplash();
    // Secure mode is turned off here because the secure-mode test turns it on.
    ResetSplashState();
    g_run.secure_mode = false;
    FileTest::TearDown();
  }
  bool ShowImage(int32_t delay = 0, int64_t now = 0) {
    return form_.ShowSplashImage("wide.bmp", delay, SplashSettings(), place_, now);
  }
  // An ASSERT failing inside this void helper returns only from the helper, not from the calling
  // test.
  void MakeVideo(const std::string& name, double sound_seconds = 0) {
    videotest::RTestVideo v;
    v.colours = kColours;
    v.sound_seconds = sound_seconds;
    ASSERT_TRUE(videotest::WriteTestVideo(PathOf(name), v));
  }
  // Reads the first pixel of the movie's current frame with alpha masked off. An empty frame reads
  // as 0.
  uint32_t MovieColour() const {
    const ui::Bitmap& f = form_.MoviePanel->Frame();
    return f.pixels.empty() ? 0 : f.pixels[0] & 0xFFFFFF;
  }
  ui::Dialog& Form() { return form_.SplashForm(); }

  // The first pair is the game window size and the second the screen size, as the fit and
  // full-screen cases show.
  RSplashPlace place_{640, 480, 1024, 768};
  TSplashForm form_;
};

TEST_F(Splash, SettingsStartAsDocumentedAndFlagsNeedToRoundToOne) {
  const RSplashSettings s;
  EXPECT_TRUE(s.in_game_window && s.border && s.stay_on_top && s.interrupt && s.show_cursor && s.adapt_size &&
              s.stop_key && s.stop_mouse && s.close_button);
  EXPECT_FALSE(s.full_screen);
  EXPECT_EQ(s.scale, -1);
  EXPECT_EQ(s.colour, 0);
  EXPECT_EQ(s.caption, "");
  EXPECT_EQ(std::make_tuple(s.left, s.top, s.width, s.height), std::make_tuple(-1, -1, 640, 480));

  const std::pair<const char*, bool RSplashSettings::*> flags[] = {
      {"splash_set_fullscreen", &RSplashSettings::full_screen}, {"splash_set_border", &RSplashSettings::border},
      {"splash_set_adapt", &RSplashSettings::adapt_size},       {"splash_set_top", &RSplashSettings::stay_on_top},
      {"splash_set_main", &RSplashSettings::in_game_window},    {"splash_set_cursor", &RSplashSettings::show_cursor},
      {"splash_set_interrupt", &RSplashSettings::interrupt},    {"splash_set_stop_key", &RSplashSettings::stop_key},
      {"splash_set_close_button", &RSplashSettings::close_button},
      {"splash_set_stop_mouse", &RSplashSettings::stop_mouse}};
  // Each setter is tried with five arguments. 1.0 and 1.5 turn the flag on; 0.5, 0.0 and -3.0 turn
  // it off.
  for (const auto& [name, field] : flags)
    for (const auto& [arg, on] : {std::pair{1.0, true}, {0.5, false}, {1.5, true}, {0.0, false}, {-3.0, false}}) {
      // Every setter returns the real 0.
      EXPECT_EQ(Call(name, {RValue(arg)}).real, 0.0);
      EXPECT_EQ(SplashSettings().*field, on) << name << " " << arg;
    }
  Call("splash_set_caption", {RValue(12.0)});
  EXPECT_EQ(SplashSettings().caption, "") << "a real gives an empty caption";
  Call("splash_set_scale", {RValue(1.25)});
  EXPECT_EQ(SplashSettings().scale, 1.25) << "stored unrounded";
  Call("splash_set_size", {RValue(300.5), RValue(201.5)});
  // The size is rounded with halves going to the even neighbour: 300.5 becomes 300 and 201.5
  // becomes 202.
  EXPECT_EQ(std::make_pair(SplashSettings().width, SplashSettings().height), std::make_pair(300, 202));
}

TEST_F(Splash, PicturesFitScaleOrSizeTheWindow) {
  struct Case {
    const char* what;
    std::function<void(RSplashSettings&)> set;
    ui::Rect image;
    int client_w, client_h;
  };
  // Worked layouts for the 64 x 32 picture. Fitting into 640 x 480 scales it by 10 to 640 x 320,
  // centred at top (480 - 320) / 2 = 80. At its own size it sits at (640 - 64) / 2 = 288 and (480
  // - 32) / 2 = 224. A 300 x 200 bordered window loses 8 x 27 to its frame, giving a 292 x 173
  // client. The picture is fitted there to 292 x 146 at top 13. Full screen fits 1024 x 512 at top
  // 128.
  const Case cases[] = {
      {"fit into the game window", [](RSplashSettings&) {}, {0, 80, 640, 320}, 640, 480},
      {"own size", [](RSplashSettings& s) { s.scale = 1; }, {288, 224, 64, 32}, 640, 480},
      {"double size", [](RSplashSettings& s) { s.scale = 2; }, {256, 208, 128, 64}, 640, 480},
      {"own window adapted", [](RSplashSettings& s) { s.in_game_window = false, s.scale = 1; }, {0, 0, 64, 32}, 64, 32},
      {"own window fitted, the frame off its outer size",
       [](RSplashSettings& s) { s.in_game_window = false, s.adapt_size = false, s.width = 300, s.height = 200; },
       {0, 13, 292, 146}, 292, 173},
      {"own window without border: all of it is client area",
       [](RSplashSettings& s) {
         s.in_game_window = false, s.adapt_size = false, s.border = false, s.width = 300, s.height = 200;
       },
       {0, 25, 300, 150}, 300, 200},
      {"full screen",
       [](RSplashSettings& s) { s.in_game_window = false, s.full_screen = true; },
       {0, 128, 1024, 512}, 1024, 768},
  };
  for (const Case& c : cases) {
    // Each case starts from default settings, so a case sets only what differs from them.
    SplashSettings() = RSplashSettings{};
    c.set(SplashSettings());
    ASSERT_TRUE(ShowImage()) << c.what;
    EXPECT_EQ(form_.SplashImage->rect, c.image) << c.what;
    EXPECT_TRUE(form_.SplashImage->visible) << c.what;
    EXPECT_EQ(std::make_pair(Form().client_width, Form().client_height), std::make_pair(c.client_w, c.client_h))
        << c.what;
  }
  // These checks see the form left by the last case, the full-screen one.
  EXPECT_FALSE(Form().bordered) << "full screen has no border";
  EXPECT_TRUE(Form().stay_on_top) << "splashes stay on top unless told otherwise";
  EXPECT_EQ(std::make_pair(Form().left, Form().top), std::make_pair(0, 0));

  // A negative coordinate keeps that coordinate of the window.
  SplashSettings() = RSplashSettings{};
  SplashSettings().in_game_window = false;
  SplashSettings().left = 40;
  SplashSettings().top = 50;
  ASSERT_TRUE(ShowImage());
  SplashSettings().left = -1;
  SplashSettings().top = 100;
  // Left is -1 on this second show, so the window keeps the 40 from the first show, while top
  // moves to 100.
  ASSERT_TRUE(ShowImage());
  EXPECT_EQ(std::make_pair(Form().left, Form().top), std::make_pair(40, 100));
}

TEST_F(Splash, EscapeClicksTheCloseButtonAndTheDelayEndItAsTheSettingsAllow) {
  // An own window that is not adapted keeps the default 640 x 480 size. The click points below are
  // placed in that window.
  SplashSettings().in_game_window = false;
  SplashSettings().adapt_size = false;
  struct Case {
    const char* what;
    std::function<void(RSplashSettings&)> set;
    std::function<void(ui::Dialog&)> act;
    bool ends;
  };
  auto escape = [](ui::Dialog& d) { d.KeyDown(ui::vk::kEscape, {}); };
  auto click_centre = [](ui::Dialog& d) { d.MouseDown(320, 240, 1), d.MouseUp(320, 240, 1); };
  auto click_corner = [](ui::Dialog& d) { d.MouseDown(3, 450, 1), d.MouseUp(3, 450, 1); };
  // The close button is meant to be at this point. The "close button" case ends the splash here
  // even with stop by mouse off.
  auto click_close = [](ui::Dialog& d) { d.MouseDown(628, 10, 1), d.MouseUp(628, 10, 1); };
  const Case cases[] = {
      {"escape", [](RSplashSettings&) {}, escape, true},
      {"escape, stop key off", [](RSplashSettings& s) { s.stop_key = false; }, escape, false},
      {"other key", [](RSplashSettings&) {}, [](ui::Dialog& d) { d.KeyDown('A', {}); }, false},
      {"click on the picture", [](RSplashSettings&) {}, click_centre, true},
      {"click beside it", [](RSplashSettings&) {}, click_corner, true},
      {"click, stop mouse off", [](RSplashSettings& s) { s.stop_mouse = false; }, click_centre, false},
      {"close button", [](RSplashSettings& s) { s.stop_mouse = false; }, click_close, true},
      {"close box", [](RSplashSettings& s) { s.stop_mouse = false, s.stop_key = false; },
       [](ui::Dialog& d) { d.RequestClose(); }, true},
  };
  // Each case copies the fixture's settings into s and changes only the copy, so one case's change
  // never carries into the next.
  for (const Case& c : cases) {
    RSplashSettings s = SplashSettings();
    c.set(s);
    ASSERT_TRUE(form_.ShowSplashImage("wide.bmp", 0, s, place_, 0)) << c.what;
    Form().BeginModal();
    c.act(Form());
    form_.Tick(1'000'000);  // no delay: time alone never ends it
    EXPECT_EQ(Form().Done(), c.ends) << c.what;
    // The splash is ended explicitly only when it is done, so the next case can show a fresh one.
    if (Form().Done()) form_.EndSplash();
    EXPECT_EQ(form_.Active(), !c.ends) << c.what;
  }
  SplashSettings().close_button = false;
  ASSERT_TRUE(ShowImage());
  EXPECT_FALSE(form_.CloseBtn->visible);

  // A delay of 500 shown at time 1000 ends at 1500. Tick 1499 leaves it running and 1500 ends it,
  // so the end time itself counts.
  ASSERT_TRUE(ShowImage(500, 1000));
  Form().BeginModal();
  form_.Tick(1499);
  EXPECT_FALSE(Form().Done());
  form_.Tick(1500);
  EXPECT_TRUE(Form().Done()) << "the delay has passed";
  EXPECT_FALSE(form_.Active());
}

TEST_F(Splash, AVideoShowsItsPicturesInTimeThenEndsOrStartsAgain) {
  MakeVideo("clip.mkv");
  for (bool loop : {false, true}) {
    ASSERT_TRUE(form_.ShowSplashVideo("clip.mkv", loop, SplashSettings(), place_, 0));
    Form().BeginModal();
    // 32 x 24 and 640 x 480 have the same 4:3 ratio, so the scale is exactly 20 with no bars.
    EXPECT_EQ(form_.MoviePanel->rect, (ui::Rect{0, 0, 640, 480})) << "32 x 24 fits the game window exactly";
    EXPECT_EQ(MovieColour(), 0xFF0000u);
    form_.Tick(150);
    EXPECT_EQ(MovieColour(), 0x00FF00u);
    // With the four pictures of kColours, time 150 falls in the second picture and 390 in the
    // last.
    form_.Tick(390);
    EXPECT_EQ(MovieColour(), 0xFFFFFFu);
    EXPECT_FALSE(Form().Done()) << "the last picture still shows";
    form_.Tick(400);
    EXPECT_EQ(Form().Done(), !loop);
    EXPECT_EQ(form_.Active(), loop);
    // A video that is not looping is done at 400. Only the looping one goes on to be checked and
    // then closed by hand.
    if (!loop) continue;
    EXPECT_EQ(MovieColour(), 0xFF0000u) << "again from the start";
    // Time 520 is 120 into the second run, which again shows the second picture.
    form_.Tick(520);
    EXPECT_EQ(MovieColour(), 0x00FF00u);
    form_.CloseSplash();
    EXPECT_FALSE(form_.Active());
  }
}

TEST_F(Splash, BadFilesAreRefusedWithTheirMessagesAndLeaveNothingShowing) {
  Write("text.bmp", "not a picture");
  Write("text.mkv", "not a video either");
  MakeVideo("whole.mkv");
  // The first 16 bytes of a valid video make a cut file that must be refused.
  Write("cut.mkv", Read("whole.mkv").substr(0, 16));
  const std::string long_name = std::string(123, 'v') + ".mkv";  // 127 characters
  Write(long_name, Read("whole.mkv"));
  struct Case {
    const char* call;
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"splash_show_image", {RValue("missing.bmp"), RValue(0.0)}, "Image file not found."},
      {"splash_show_image", {RValue("text.bmp"), RValue(0.0)}, "Image file not found."},
      {"show_image", {RValue("missing.bmp"), RValue(1.0), RValue(0.0)}, "Image file not found."},
      {"splash_show_video", {RValue("missing.mkv"), RValue(0.0)}, "Video file not found (or name too long)."},
      {"splash_show_video", {RValue("text.mkv"), RValue(0.0)}, "Video file not found (or name too long)."},
      {"splash_show_video", {RValue("cut.mkv"), RValue(0.0)}, "Video file not found (or name too long)."},
      {"splash_show_video", {RValue(long_name), RValue(0.0)}, "Video file not found (or name too long)."},
      {"show_video", {RValue("missing.mkv"), RValue(0.0), RValue(0.0)}, "Video file not found (or name too long)."},
      {"splash_show_text", {RValue("missing.txt"), RValue(0.0)}, "Text file not found."},
      {"show_text", {RValue("missing.txt"), RValue(0.0), RValue(255.0), RValue(0.0)}, "Text file not found."},
  };
  // Each bad file makes its call return 0 and queue exactly its one message, and leaves no splash
  // active.
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.call, c.args).real, 0.0) << c.call;
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.message}) << c.call << " " << c.args[0].Str();
    EXPECT_FALSE(GetSplashForm().Active()) << c.call;
  }
  // The older show calls keep their choice for later splashes.
  EXPECT_FALSE(SplashSettings().full_screen);
  EXPECT_TRUE(SplashSettings().in_game_window);
  EXPECT_EQ(SplashSettings().colour, 255);
  Call("show_image", {RValue("missing.bmp"), RValue(1.0), RValue(0.0)});
  TakeMessages();
  EXPECT_TRUE(SplashSettings().full_screen);
  EXPECT_FALSE(SplashSettings().in_game_window);

  // A window size that cannot show is refused with its reason, before
  // anything is prepared; in the game window or full screen it is not used.
  const struct {
    double width, height;
    bool border;
    const char* message;
  } sizes[] = {
      {100000, 100000, true,
       "Cannot show a splash window of 100000 x 100000 pixels: the width must be from 9 to 8200 and the height "
       "from 28 to 8219."},
      {-5, 100, false,
       "Cannot show a splash window of -5 x 100 pixels: the width must be from 1 to 8192 and the height from 1 to "
       "8192."},
      {100, 27, true,
       "Cannot show a splash window of 100 x 27 pixels: the width must be from 9 to 8200 and the height from 28 to "
       "8219."},
  };
  Write("page.txt", "words");
  for (const auto& c : sizes) {
    SplashSettings() = RSplashSettings{};
    SplashSettings().in_game_window = false;
    SplashSettings().border = c.border;
    Call("splash_set_size", {RValue(c.width), RValue(c.height)});
    // page.txt and whole.mkv are readable, so the refusal comes from the size alone, the same for
    // all three show calls.
    for (const char* call : {"splash_show_image", "splash_show_text", "splash_show_video"}) {
      const char* file = call == std::string("splash_show_image") ? "wide.bmp"
                         : call == std::string("splash_show_text") ? "page.txt" : "whole.mkv";
      Call(call, {RValue(file), RValue(0.0)});
      EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.message}) << call;
      EXPECT_FALSE(GetSplashForm().Active()) << call;
    }
  }
  SplashSettings().in_game_window = true;
  // The settings still hold the last 100 x 27 bordered size here, yet inside the game window it is
  // ignored.
  ASSERT_TRUE(form_.ShowSplashImage("wide.bmp", 0, SplashSettings(), place_, 0)) << "the size is not used";
  form_.CloseSplash();
  Call("splash_show_image", {RValue("missing.bmp"), RValue(0.0)});
  // The next failure reports only its own missing file, so no earlier refusal stays queued.
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Image file not found."}) << "no refusal left over";

  // A binary file as a text splash shows as text and ends without a report.
  std::string binary(3000, '\0');
  // Since 37 is odd, each run of 256 bytes takes every byte value once, zero included.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 37 % 256);
  Write("binary.txt", binary);
  SplashSettings() = RSplashSettings{};
  ASSERT_TRUE(form_.ShowSplashText("binary.txt", 0, SplashSettings(), place_, 0));
  EXPECT_TRUE(form_.SplashEdit->visible);
  EXPECT_FALSE(form_.SplashEdit->Lines().empty());
  EXPECT_EQ(form_.SplashEdit->rect, (ui::Rect{0, 0, 640, 480})) << "the text fills the splash";
  form_.CloseSplash();
  EXPECT_FALSE(form_.Active());

  Write("page.rtf", R"({\rtf1\ansi Hello {\b bold} page\par})");
  ASSERT_TRUE(form_.ShowSplashText("page.rtf", 0, SplashSettings(), place_, 0));
  // The RTF is parsed, so the plain text holds the words without their markup.
  EXPECT_NE(form_.SplashEdit->Document().PlainText().find("Hello bold page"), std::string::npos);
}

TEST_F(Splash, InsideTheGameWindowKeysEndItAndTheWindowGetsItsColourBack) {
  TSplashForm& form = GetSplashForm();
  struct Case {
    bool stop_key;
    int key;
    bool ends;
  };
  // The cases show the rules. 'A' never ends the splash; 27 ends it only with stop key on; key 0
  // ends it even with stop key off.
  for (const Case& c : {Case{true, 'A', false}, Case{true, 27, true}, Case{false, 27, false}, Case{false, 0, true}}) {
    RSplashSettings s;
    s.stop_key = c.stop_key;
    ASSERT_TRUE(form.ShowSplashImage("wide.bmp", 0, s, place_, 0));
    form.SplashForm().BeginModal();
    EXPECT_TRUE(IsSplashInWindow());
    HandleSplashKey(c.key);
    EXPECT_EQ(IsSplashInWindow(), !c.ends) << c.key << " " << c.stop_key;
    form.EndSplash();
  }
  RSplashSettings own;
  own.in_game_window = false;
  ASSERT_TRUE(form.ShowSplashImage("wide.bmp", 0, own, place_, 0));
  EXPECT_FALSE(IsSplashInWindow());
  HandleSplashKey(0);
  // With in_game_window off, HandleSplashKey leaves the splash running.
  EXPECT_TRUE(form.Active()) << "the game window's keys do not reach a splash of its own";
  form.EndSplash();

  // A real run over the game window (on this display it shows once).
  if (!gltest::EnsureDevice()) GTEST_SKIP() << gltest::SetupError();
  // The window colour is set before the splash so the check after it can tell whether the splash's
  // colour 0xFF stayed on the window.
  SetWindowColor(0x123456);
  SplashSettings().colour = 0xFF;
  Call("splash_show_image", {RValue("wide.bmp"), RValue(0.0)});
  EXPECT_TRUE(TakeMessages().empty());
  // By the time the call returns, the splash has ended. The window has its own colour and no
  // overlay.
  EXPECT_EQ(GetWindowColor(), 0x123456);
  EXPECT_FALSE(GameWindowOverlayShown());
  EXPECT_FALSE(IsSplashInWindow());
}

// A click whose press and release arrive together, between two passes of
// the splash over the game window, still reaches it: with stop by mouse it
// ends the splash, without it nothing does.
TEST_F(Splash, AQuickClickOverTheGameWindowEndsTheSplashWhenAllowed) {
  if (!gltest::EnsureDevice()) GTEST_SKIP() << gltest::SetupError();
  InstallInputHandlers();
  for (const bool stop : {true, false}) {
    SplashSettings() = RSplashSettings{};
    SplashSettings().stop_mouse = stop;
    // With no close button the click at (5, 5) can only end the splash through stop by mouse.
    SplashSettings().close_button = false;
    // The click is queued before the call, so both press and release are waiting when the splash
    // starts.
    uitest::PushClick(5, 5);
    Call("splash_show_image", {RValue("wide.bmp"), RValue(0.0)});
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(GetSplashForm().SplashForm().Done(), stop) << "ended by the click: " << stop;
    // Whether or not the splash ended, the click is used up and no button state is left for the
    // game.
    EXPECT_FALSE(IsMouseButtonPressed(1) || IsMouseButtonReleased(1)) << "the click never reaches the game";
    EXPECT_TRUE(TakeCoveredButtons().empty());
  }
}

// Texts of message boxes caught through SetMessageSink, in the order they were shown.
std::vector<std::string> g_boxes;
void CollectBox(const std::string& text) { g_boxes.push_back(text); }

TEST_F(Splash, AWebSplashWithoutABrowserSaysSoInAMessageBox) {
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", folder_.c_str(), 1);  // no program to open the page with
  g_boxes.clear();
  SetMessageSink(CollectBox);
  Call("splash_show_web", {RValue("http://127.0.0.1:9/"), RValue(0.0)});
  SetMessageSink(nullptr);
  // PATH is put back before the checks, so a failed expectation does not leave it changed for
  // later tests.
  setenv("PATH", saved.c_str(), 1);
  // The failure shows as a message box, not as a run-time error.
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Failed to display the webpage"});
  EXPECT_TRUE(TakeMessages().empty()) << "no run-time error";
}

TEST_F(Splash, TheWebSplashIsRefusedInSecureMode) {
  g_run.secure_mode = true;
  Call("splash_show_web", {RValue("http://127.0.0.1:9/"), RValue(0.0)});
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"In secure mode you cannot open webpages."});
  // The action form of the web splash gets the same refusal as splash_show_web.
  Call("action_splash_web", {RValue("http://127.0.0.1:9/"), RValue(0.0)});
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"In secure mode you cannot open webpages."});
  EXPECT_FALSE(GetSplashForm().Active());
}

// Pixel facts need a display: the offscreen driver gives one.
class SplashOnScreen : public Splash {
 protected:
  void SetUp() override {
    Splash::SetUp();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The skip comes after Splash::SetUp, so TearDown still ends splashes and resets state.
    if (!driver || std::string(driver) != "offscreen") GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    // The window is 200 x 100 and borderless, so all of it is client area. Interrupt is off, so
    // RunSplash returns with the window still up and its pixels can be read.
    RSplashSettings& s = SplashSettings();
    s.in_game_window = false;
    s.interrupt = false;
    s.adapt_size = false;
    s.close_button = false;
    s.border = false;
    s.width = 200;
    s.height = 100;
    s.colour = 0xFF0000;  // blue (0x00BBGGRR)
  }
  // The colour at (x, y) of the splash window beside the game.
  uint32_t PixelAt(int x, int y) {
    ui::ModelessWindow* w = SplashWindowBesideGame();
    // 0xDEAD marks a missing window or a point outside it, and never equals the colours checked.
    if (!w) return 0xDEAD;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!w->ReadPixels(pixels, width, height) || x >= width || y >= height) return 0xDEAD;
    // Pixels read back in 0xRRGGBB order: the splash colour set as 0xFF0000 reads as 0x0000FF.
    return pixels[size_t(y * width + x)] & 0xFFFFFF;
  }
};

TEST_F(SplashOnScreen, AnImageAndAVideoShowInAWindowBesideTheGame) {
  SplashSettings().scale = 1;
  // At scale 1 the 64 x 32 picture is centred in 200 x 100, from x 68 to 132 and y 34 to 66. So
  // (100, 50) is on it and (5, 5) is on the background.
  ASSERT_TRUE(ShowImage());
  RunSplash(form_);
  ASSERT_NE(SplashWindowBesideGame(), nullptr) << "interrupt off returns with the window up";
  EXPECT_EQ(PixelAt(100, 50), 0xFF0000u) << "the red picture in the middle";
  EXPECT_EQ(PixelAt(5, 5), 0x0000FFu) << "the splash colour around it";

  SplashSettings().scale = -1;
  MakeVideo("clip.mkv");
  ASSERT_TRUE(form_.ShowSplashVideo("clip.mkv", false, SplashSettings(), place_, 0));
  RunSplash(form_);
  EXPECT_EQ(PixelAt(100, 50), 0xFF0000u) << "the first picture";
  // 32 x 24 fitted to height 100 is 133 wide, centred from x 33, so (5, 5) lies in the background
  // colour.
  EXPECT_EQ(PixelAt(5, 5), 0x0000FFu) << "fitted 133 x 100, centred";
  form_.Tick(250);
  EXPECT_EQ(PixelAt(100, 50), 0x0000FFu) << "the third picture";
  form_.Tick(400);
  // TickModelessWindows is what removes the window after the video ends.
  ui::TickModelessWindows();
  EXPECT_EQ(SplashWindowBesideGame(), nullptr) << "the video's end closes the window";
}

// The cursor hides while a splash asks so, and the game's own cursor comes
// back at its end: shown for a visible shape, still hidden for "none".
TEST_F(SplashOnScreen, AHiddenCursorComesBackAsTheGameHadItWhenTheSplashEnds) {
  SplashSettings().show_cursor = false;
  // With game cursor -3 the cursor shows again after the splash; with -1 it stays hidden.
  for (const int32_t game_cursor : {-3, -1}) {
    SetWindowCursor(game_cursor);
    ASSERT_TRUE(ShowSplashImage("wide.bmp", 0));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << game_cursor;
    GetSplashForm().CloseSplash();
    ui::TickModelessWindows();
    EXPECT_FALSE(GetSplashForm().Active());
    // The cursor is checked only after the window tick, which removes the closed window.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), game_cursor == -1 ? SDL_DISABLE : SDL_ENABLE) << game_cursor;
  }
  SetWindowCursor(0);
  SplashSettings().show_cursor = true;
  ASSERT_TRUE(ShowSplashImage("wide.bmp", 0));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "a splash that shows the cursor leaves it alone";
  GetSplashForm().CloseSplash();
  ui::TickModelessWindows();
}

TEST_F(SplashOnScreen, TheVideosSoundPlaysInTheMixerUntilTheSplashEnds) {
  ASSERT_TRUE(InitSoundEngineOffline());
  MakeVideo("clip.mkv", 0.4);
  ASSERT_TRUE(form_.ShowSplashVideo("clip.mkv", false, SplashSettings(), place_, 0));
  // Stereo samples interleave left and right, so 4410 frames need 2 * 4410 floats.
  std::vector<float> out(2 * 4410);
  RenderSound(out.data(), 4410);
  // The track's levels keep their sides (the mixer's own gain aside).
  EXPECT_GT(out[2 * 2000], 0.05f);
  EXPECT_LT(out[2 * 2000 + 1], -0.05f);
  form_.CloseSplash();
  RenderSound(out.data(), 4410);
  // The same frame of the next render is silent once the splash is closed.
  EXPECT_EQ(out[2 * 2000], 0.0f) << "stopped with the splash";
  ShutdownSoundEngine();
}

}  // namespace
