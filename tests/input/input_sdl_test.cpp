// Real SDL events pushed onto SDL's queue and taken by the game's road into
// the input state.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/loop/desktop_events.h"
#include "core/loop/input_state.h"
#include "core/loading/game_settings.h"
#include "platform/text/cp1252.h"
#include "platform/events/event_pump.h"
#include "platform/events/key_codes.h"
#include "platform/events/sdl_events.h"
#include "platform/events/virtual_keys.h"
#include "platform/events/window_event.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/window_input.h"
#include "ui/widget.h"
#include "tests/support/fixtures/close_button_watch.h"

// Last: the X headers it brings define names (KeyPress) that the headers
// above use.
#include <SDL_syswm.h>

namespace {

class SdlInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  static void TearDownTestSuite() { SDL_Quit(); }
  void SetUp() override {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_SetModState(KMOD_NONE);
    platform::SetInputWindowId(0);
    g_input = InputState();
    g_settings.close_as_escape = false;
    InstallInputHandlers();
  }
  void TearDown() override { ResetGameSettings(g_settings); }

  CCloseButtonWatch close_button_;

  // Queued as the desktop would have fetched it at `time_ms` (pushing would
  // stamp it with the time of the push, which a busy machine spreads out).
  static void Queue(SDL_Event& e, Uint32 time_ms) {
    e.common.timestamp = time_ms;
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0), 1);
  }
  static void PushKey(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN,
                      Uint16 mod = KMOD_NONE, Uint32 window = 0, Uint32 time_ms = 1000, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.windowID = window;
    Queue(e, time_ms);
  }
  // The window-system event the X server's key or button comes in, ahead of
  // the key or button event SDL makes of it: a press or a release of a key
  // (button 0) or of an X button.
  static void QueueServerTime(bool press, Uint32 server_ms, unsigned button = 0) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMmsg msg{};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    if (button == 0) {
      msg.msg.x11.event.xkey.type = press ? KeyPress : KeyRelease;
      msg.msg.x11.event.xkey.time = server_ms;
    } else {
      msg.msg.x11.event.xbutton.type = press ? ButtonPress : ButtonRelease;
      msg.msg.x11.event.xbutton.time = server_ms;
      msg.msg.x11.event.xbutton.button = button;
    }
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;
    Queue(e, 0);
#else
    (void)press, (void)server_ms, (void)button;
#endif
  }
  static void PushText(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8.c_str(), sizeof(e.text.text) - 1);
    Queue(e, 1000);
  }
  static void PushButton(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void QueueButton(Uint32 type, Uint8 button, Uint32 time_ms) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    Queue(e, time_ms);
  }
  static void PushWheel(Sint32 y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = direction;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void PushClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
};

TEST_F(SdlInputTest, KeysBecomeVirtualKeyCodes) {
  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    int32_t vk;
  };
  const Case cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 0, 65},
      {SDLK_z, SDL_SCANCODE_Z, 0, 90},
      {SDLK_0, SDL_SCANCODE_0, 0, 48},
      {SDLK_9, SDL_SCANCODE_9, 0, 57},
      {SDLK_F1, SDL_SCANCODE_F1, 0, 112},
      {SDLK_F12, SDL_SCANCODE_F12, 0, 123},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 37},
      {SDLK_UP, SDL_SCANCODE_UP, 0, 38},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 39},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 40},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, 16},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0, 16},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0, 17},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, 17},
      {SDLK_LALT, SDL_SCANCODE_LALT, 0, 18},
      {SDLK_RALT, SDL_SCANCODE_RALT, 0, 18},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 32},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8},
      {SDLK_TAB, SDL_SCANCODE_TAB, 0, 9},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 46},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 45},
      {SDLK_HOME, SDL_SCANCODE_HOME, 0, 36},
      {SDLK_END, SDL_SCANCODE_END, 0, 35},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 33},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 34},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, 19},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, 20},
      {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0, 144},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 186},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0, 187},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, 0, 188},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 189},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0, 190},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, 0, 191},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 192},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, 219},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, 220},
      {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, 221},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 222},
      // The keypad with Num Lock on, then the same keys with it off.
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 96},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM, 101},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, 105},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 110},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 0, 45},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 35},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, 0, 38},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 46},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, 106},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, 107},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, 109},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 111},
      // Key codes of other layouts fall back to the US position.
      {0xE9, SDL_SCANCODE_2, 0, 50},
      {0xF6, SDL_SCANCODE_SEMICOLON, 0, 186},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    g_input = InputState();
    PushKey(SDL_KEYDOWN, c.sym, c.scancode, c.mod);
    PumpGameEvents();
    EXPECT_TRUE(IsKeyPressed(c.vk));
    EXPECT_EQ(GetKeyboardLastKey(), c.vk);
    PushKey(SDL_KEYUP, c.sym, c.scancode, c.mod);
    PumpGameEvents();
    EXPECT_TRUE(IsKeyReleased(c.vk));
    EXPECT_FALSE(IsKeyDown(c.vk));
  }
  EXPECT_EQ(platform::VirtualKeyFromSdl(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0), 0);
}

TEST_F(SdlInputTest, TextBecomesWindows1252AndKeysTypeControlCharacters) {
  // é and € are in the code page; the CJK character and the emoji are not:
  // each is still one typed character, '?'.
  PushText("h\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80!");
  PumpGameEvents();
  EXPECT_EQ(GetKeyboardString(), "h\xE9\x80?" "?!");
  for (int i = 0; i < 4; ++i)  // repeats type again
    PushKey(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  PumpGameEvents();
  EXPECT_EQ(GetKeyboardString(), "h\xE9");
  EXPECT_EQ(GetKeyboardLastChar(), 8);
  for (SDL_Keycode k : {SDLK_RETURN, SDLK_TAB, SDLK_ESCAPE}) {
    PushKey(SDL_KEYDOWN, k);
    PumpGameEvents();
    EXPECT_EQ(GetKeyboardLastChar(), platform::VirtualKeyFromSdl(k, 0, 0));
  }
  PushKey(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
  PumpGameEvents();
  EXPECT_EQ(GetKeyboardLastChar(), 3);
  EXPECT_EQ(GetKeyboardString(), "h\xE9");
  // Text that arrives during a Ctrl chord is not typing.
  SDL_SetModState(KMOD_LCTRL);
  PushText("c");
  PumpGameEvents();
  EXPECT_EQ(GetKeyboardString(), "h\xE9");
  SDL_SetModState(KMOD_RALT);  // AltGr types
  PushText("@");
  PumpGameEvents();
  EXPECT_EQ(GetKeyboardString(), "h\xE9@");
}

TEST_F(SdlInputTest, MalformedUtf8IsDropped) {
  EXPECT_EQ(platform::Utf8ToCp1252("a\x80" "b\xC3"), "ab");
  EXPECT_EQ(platform::Utf8ToCp1252("\xC0\x8D" "c"), "c");  // overlong CR
  EXPECT_EQ(platform::Utf8ToCp1252("\xE0\x80\xAF" "e"), "e");  // overlong '/'
  EXPECT_EQ(platform::Utf8ToCp1252("\xE2\x82" "d"), "d");
  EXPECT_EQ(platform::Utf8ToCp1252("\xC2\x81"), "\x81");  // an unassigned byte is kept as itself
}

// The same keys give the same bytes and the same buttons in a dialog of the
// toolkit as in the game window.
TEST_F(SdlInputTest, DialogsAndTheGameReadTypedTextAndButtonsAlike) {
  struct ButtonProbe : ui::Widget {
    ButtonProbe() : ui::Widget("probe") {}
    std::vector<int> downs, ups;
    void OnMouseDown(int, int, int button, int) override { downs.push_back(button); }
    void OnMouseUp(int, int, int button, bool) override { ups.push_back(button); }
  };
  ui::Dialog dialog;
  dialog.client_width = dialog.client_height = 100;
  auto* edit = dialog.Add(std::make_unique<ui::EditBox>("edit"));
  edit->rect = {0, 0, 100, 20};
  auto* probe = dialog.Add(std::make_unique<ButtonProbe>());
  probe->rect = {0, 50, 100, 50};
  dialog.SetFocus(edit);
  const std::string typed = "A\xE2\x82\xAC\xE2\x9C\x93Z";  // "A€✓Z"
  PushText(typed);
  PumpGameEvents();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strncpy(text.text.text, typed.c_str(), sizeof(text.text.text) - 1);
  platform::WindowEvent translated;
  platform::TranslateSdlEvent(text, translated);
  ASSERT_TRUE(ui::DispatchWindowEvent(dialog, translated, 1));
  EXPECT_EQ(GetKeyboardString(), "A\x80?Z");
  EXPECT_EQ(edit->Text(), GetKeyboardString());

  const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
  for (Uint8 b : buttons) {
    g_input = InputState();
    SDL_Event e{};
    e.button.button = b;
    e.button.x = 10;
    e.button.y = 70;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      e.type = type;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
      PumpGameEvents();
      platform::WindowEvent translated;
      platform::TranslateSdlEvent(e, translated);
      ASSERT_TRUE(ui::DispatchWindowEvent(dialog, translated, 1));
    }
    ASSERT_FALSE(probe->downs.empty()) << int(b);
    EXPECT_EQ(probe->downs.back(), GetMouseLastButton()) << int(b);
    EXPECT_TRUE(IsMouseButtonReleased(probe->downs.back())) << int(b);
  }
  EXPECT_EQ(probe->downs, (std::vector<int>{1, 2, 3, 1, 1}));
}

// Every window's loop reads the same translation of the desktop's events:
// keys, text, buttons and the window changes the toolkit answers.
TEST_F(SdlInputTest, WindowEventsCarryTheProgramsOwnTerms) {
  using K = platform::WindowEventKind;
  auto key = [](Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = 7;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
  };
  auto button = [](Uint32 type, Uint8 b, Uint8 clicks) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = 7;
    e.button.button = b;
    e.button.clicks = clicks;
    e.button.x = 5;
    e.button.y = 6;
    return e;
  };
  auto window = [](Uint8 change, Sint32 w, Sint32 h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 7;
    e.window.event = change;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
  };
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = 7;
  wheel.wheel.y = 2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event device{};
  device.type = SDL_JOYDEVICEADDED;
  struct Case {
    const char* what;
    SDL_Event sdl;
    platform::WindowEvent want;
  };
  auto want = [](K kind, uint32_t id) {
    platform::WindowEvent w;
    w.kind = kind;
    w.window_id = id;
    return w;
  };
  std::vector<Case> cases;
  {
    auto w = want(K::kKeyDown, 7);
    w.key = 'A';
    w.mods = platform::kModShift | platform::kModCtrl;
    cases.push_back({"Ctrl+Shift+A", key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT | KMOD_RCTRL), w});
    w = want(K::kKeyUp, 7);
    w.key = 112;
    cases.push_back({"F1 up", key(SDL_KEYUP, SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE), w});
    w = want(K::kKeyDown, 7);
    w.key = 18;
    w.mods = platform::kModRightAlt;
    cases.push_back({"AltGr", key(SDL_KEYDOWN, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT), w});
    w = want(K::kKeyDown, 7);
    w.key = 96;
    w.mods = platform::kModNumLock;
    cases.push_back({"keypad 0, Num Lock on", key(SDL_KEYDOWN, SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM), w});
    w = want(K::kMouseDown, 7);
    w.x = 5;
    w.y = 6;
    w.button = 2;
    w.clicks = 2;
    cases.push_back({"right double click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2), w});
    w.kind = K::kMouseUp;
    w.button = 1;
    w.clicks = 1;
    cases.push_back({"X1 counts as left", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 1), w});
    w = want(K::kWheel, 7);
    w.wheel = -2;
    cases.push_back({"flipped wheel", wheel, w});
    w = want(K::kResized, 7);
    w.width = 300;
    w.height = 200;
    cases.push_back({"resized", window(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200), w});
    cases.push_back({"close box", window(SDL_WINDOWEVENT_CLOSE, 0, 0), want(K::kClose, 7)});
    cases.push_back({"pointer left", window(SDL_WINDOWEVENT_LEAVE, 0, 0), want(K::kMouseLeave, 7)});
    cases.push_back({"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0), want(K::kFocusLost, 7)});
    cases.push_back({"exposed", window(SDL_WINDOWEVENT_EXPOSED, 0, 0), want(K::kExposed, 7)});
    cases.push_back({"moved", window(SDL_WINDOWEVENT_MOVED, 0, 0), want(K::kWindowOther, 7)});
    cases.push_back({"quit", quit, want(K::kQuit, 0)});
    cases.push_back({"a joystick", device, want(K::kOther, 0)});
  }
  for (const Case& c : cases) {
    platform::WindowEvent got;
    got.text = "stale";
    platform::TranslateSdlEvent(c.sdl, got);
    EXPECT_EQ(int(got.kind), int(c.want.kind)) << c.what;
    EXPECT_EQ(got.window_id, c.want.window_id) << c.what;
    EXPECT_EQ(got.key, c.want.key) << c.what;
    EXPECT_EQ(got.mods, c.want.mods) << c.what;
    EXPECT_EQ(got.text, c.want.text) << c.what;
    EXPECT_EQ(std::make_pair(got.x, got.y), std::make_pair(c.want.x, c.want.y)) << c.what;
    EXPECT_EQ(std::make_pair(got.button, got.clicks), std::make_pair(c.want.button, c.want.clicks)) << c.what;
    EXPECT_EQ(got.wheel, c.want.wheel) << c.what;
    EXPECT_EQ(std::make_pair(got.width, got.height), std::make_pair(c.want.width, c.want.height)) << c.what;
  }
  // Typed text comes in Windows-1252 with the modifiers held as it was typed.
  SDL_SetModState(KMOD_LALT);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = 3;
  std::strncpy(text.text.text, "\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93", sizeof(text.text.text) - 1);  // "é€✓"
  platform::WindowEvent typed;
  platform::TranslateSdlEvent(text, typed);
  SDL_SetModState(KMOD_NONE);
  EXPECT_EQ(int(typed.kind), int(K::kText));
  EXPECT_EQ(typed.window_id, 3u);
  EXPECT_EQ(typed.text, "\xE9\x80?");
  EXPECT_EQ(typed.mods, platform::kModLeftAlt);
}

// A direct query sees a key pressed and released since the previous query,
// once, whichever loop took it out of the queue; a key held stays seen;
// synthesised strokes count too.
TEST_F(SdlInputTest, DirectQueryCountsAKeyPressedSinceThePreviousQuery) {
  for (int32_t key : {'Q', 'W', 'E', 'R', 'T', 'U'}) QueryKeyDirect(key);  // what earlier tests pressed
  EXPECT_FALSE(QueryKeyDirect('Q'));
  PushKey(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q);
  PushKey(SDL_KEYUP, SDLK_q, SDL_SCANCODE_Q);
  PumpGameEvents();
  EXPECT_TRUE(QueryKeyDirect('Q'));
  EXPECT_FALSE(QueryKeyDirect('Q')) << "counted once";
  // Pressed for a dialog's window and taken by the dialog's own loop: still
  // the system's keyboard.
  PushKey(SDL_KEYDOWN, SDLK_w, SDL_SCANCODE_W, 0, 9);
  PushKey(SDL_KEYUP, SDLK_w, SDL_SCANCODE_W, 0, 9);
  platform::WindowEvent taken;
  while (platform::PollWindowEvent(taken)) {
  }
  EXPECT_TRUE(QueryKeyDirect('W'));
  EXPECT_FALSE(QueryKeyDirect('Q'));
  // Left in the queue when the dialog's window closed: dropped, still
  // counted, once; another window's key waits for its loop and counts then.
  PushKey(SDL_KEYDOWN, SDLK_r, SDL_SCANCODE_R, 0, 9);
  PushKey(SDL_KEYDOWN, SDLK_t, SDL_SCANCODE_T, 0, 8);
  platform::DropWindowEventsOf(9);
  EXPECT_TRUE(QueryKeyDirect('R'));
  ASSERT_TRUE(platform::PollWindowEvent(taken));
  EXPECT_EQ(taken.key, 'T');
  EXPECT_TRUE(QueryKeyDirect('T'));
  EXPECT_FALSE(QueryKeyDirect('T'));
  EXPECT_FALSE(QueryKeyDirect('R'));
  // Mouse buttons count by their own codes, X buttons included.
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1);
  PumpGameEvents();
  EXPECT_TRUE(QueryKeyDirect(platform::vk::kXButton1));
  QueueSyntheticKeyPress('E');
  QueueSyntheticKeyRelease('E');
  PumpGameEvents();
  EXPECT_TRUE(QueryKeyDirect('E'));
  EXPECT_FALSE(QueryKeyDirect('E'));
  EXPECT_FALSE(QueryKeyDirect(300));
}

TEST_F(SdlInputTest, ButtonsAndWheel) {
  struct Case {
    Uint8 sdl;
    int32_t button;
  };
  for (const Case& c : {Case{SDL_BUTTON_LEFT, 1}, Case{SDL_BUTTON_RIGHT, 2}, Case{SDL_BUTTON_MIDDLE, 3},
                        Case{SDL_BUTTON_X1, 1}}) {
    g_input = InputState();
    PushButton(SDL_MOUSEBUTTONDOWN, c.sdl);
    PumpGameEvents();
    EXPECT_TRUE(IsMouseButtonPressed(c.button)) << int(c.sdl);
    EXPECT_EQ(GetMouseLastButton(), c.button);
    PushButton(SDL_MOUSEBUTTONUP, c.sdl);
    PumpGameEvents();
    EXPECT_TRUE(IsMouseButtonReleased(c.button));
    EXPECT_EQ(GetMouseButton(), 0);
  }
  PushWheel(1);
  PumpGameEvents();
  EXPECT_TRUE(IsWheelUp());
  EXPECT_FALSE(IsWheelDown());
  ResetStepInput();
  PushWheel(1, SDL_MOUSEWHEEL_FLIPPED);
  PushWheel(0);
  PumpGameEvents();
  EXPECT_TRUE(IsWheelDown());
  EXPECT_FALSE(IsWheelUp());
}

// The step loop takes one step's keys (a key-down and a character count one
// each) and leaves what comes after them queued, in order, for the next
// steps: a burst spreads over steps and no character is cut. A click behind
// the keys comes in the step that reaches it. Messages processed elsewhere
// (a game's io_handle, keyboard_wait) take everything at once.
TEST_F(SdlInputTest, TheStepLoopTakesAStepsKeysAndLeavesTheRestQueuedInOrder) {
  constexpr int kPerStep = kStepKeyLimit / 2;
  struct Case {
    int keys;
    bool by_the_step_loop;
    std::vector<size_t> typed_a_step;
  } const cases[] = {
      {kPerStep - 1, true, {kPerStep - 1}},
      {kPerStep, true, {kPerStep, 0}},  // the click behind the keys waits a step
      {2 * kPerStep + 10, true, {kPerStep, kPerStep, 10}},
      {2 * kPerStep + 10, false, {2 * kPerStep + 10}},
  };
  ConnectGameWindow(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " keys" << (c.by_the_step_loop ? "" : ", taken at once"));
    g_input = InputState();
    std::string sent;
    for (int i = 0; i < c.keys; ++i) {
      const char letter = char('a' + i % 26);
      sent += letter;
      PushKey(SDL_KEYDOWN, SDLK_a + i % 26);
      PushText(std::string(1, letter));
      PushKey(SDL_KEYUP, SDLK_a + i % 26);
    }
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    std::string received;
    for (size_t step = 0; step < c.typed_a_step.size(); ++step) {
      StartNextStepKeys();
      if (c.by_the_step_loop) {
        ProcessMessagesForNextStep();
      } else {
        ProcessMessages();
      }
      EXPECT_EQ(GetKeyboardString().size(), c.typed_a_step[step]) << "step " << step;
      EXPECT_EQ(IsMouseButtonPressed(1), step + 1 == c.typed_a_step.size()) << "step " << step;
      received += GetKeyboardString();
      SetKeyboardString("");
      ResetStepInput();
    }
    EXPECT_EQ(received, sent);
    EXPECT_FALSE(platform::WindowEventsPending());
  }
  DisconnectGameWindow();
  // The letters' counts for the direct query start anew for the tests after.
  for (int32_t key = 'A'; key <= 'Z'; ++key) QueryKeyDirect(key);
}

// Text an input method commits comes as one event of several characters;
// each character counts toward the step's keys, so a step never takes more
// text than keyboard_string holds.
TEST_F(SdlInputTest, EachCharacterOfATextEventCountsTowardTheStepsKeys) {
  constexpr int kEvents = 300;
  const std::string word = "abcd";
  for (int i = 0; i < kEvents; ++i) PushText(word);
  ConnectGameWindow(0);
  g_input = InputState();
  std::vector<size_t> typed_a_step;
  std::string received;
  for (int step = 0; step < 4 && platform::WindowEventsPending(); ++step) {
    StartNextStepKeys();
    ProcessMessagesForNextStep();
    typed_a_step.push_back(GetKeyboardString().size());
    received += GetKeyboardString();
    SetKeyboardString("");
  }
  DisconnectGameWindow();
  const size_t all = kEvents * word.size();
  EXPECT_EQ(typed_a_step, (std::vector<size_t>{kStepKeyLimit, kStepKeyLimit, all - 2 * kStepKeyLimit}));
  EXPECT_EQ(received.size(), all);
}

// The step loop as the game loop drives it: after a step it begins the
// next step's count and processes messages many times while it waits for
// that step's time. Each case queues presses and releases of space, A, B and
// the left button before some steps, with the time they were queued at and,
// when the display server tells one, the server's own time (it comes in a
// window-system event just before its key or button), and says what the
// game saw of each watched input in each step: down, pressed and released,
// as 0 or 1. A release taken for the same step as its press, 30 ms or more
// after it (held through a stall, or through a busy step and fetched at
// once), waits for the step after, so the game sees the input held; a tap
// stays one step's press and release; nothing else waits with it.
TEST_F(SdlInputTest, InputHeldAcrossStepsReachesTheStepsItWasHeldIn) {
  enum Input { kSpace, kA, kB, kLeft };
  struct Change {
    Input input;
    bool down;
    Uint32 queued_ms;
    Uint32 server_ms = 0;
    bool repeat = false;  // an auto-repeat of a key held
  };
  struct Case {
    const char* what;
    std::vector<Input> watched;
    std::vector<std::vector<Change>> queued_before_step;
    std::vector<std::string> seen;
  };
  const bool kDown = true, kUp = false;
  const Case cases[] = {
      {"held through a stall", {kSpace}, {{{kSpace, kDown, 5000}, {kSpace, kUp, 7000}}}, {"110", "001"}},
      {"released in the step after its press",
       {kSpace},
       {{{kSpace, kDown, 5000}}, {{kSpace, kUp, 7000}}},
       {"110", "001", "000"}},
      {"repeating while held",
       {kSpace},
       {{{kSpace, kDown, 5000}, {kSpace, kDown, 5600, 0, true}, {kSpace, kDown, 5630, 0, true}, {kSpace, kUp, 5640}}},
       {"110", "001"}},
      {"held since a step before, repeating, let go",
       {kSpace},
       {{{kSpace, kDown, 4000}}, {{kSpace, kDown, 4700, 0, true}, {kSpace, kDown, 4733, 0, true}, {kSpace, kUp, 4750}}},
       {"110", "001", "000"}},
      {"tapped", {kSpace}, {{{kSpace, kDown, 5000}, {kSpace, kUp, 5005}}}, {"011", "000"}},
      {"tapped twice",
       {kSpace},
       {{{kSpace, kDown, 5000}, {kSpace, kUp, 5005}, {kSpace, kDown, 5040}, {kSpace, kUp, 5045}}},
       {"011", "000"}},
      {"a button held through a stall", {kLeft}, {{{kLeft, kDown, 5000}, {kLeft, kUp, 5100}}}, {"110", "001"}},
      {"a button clicked", {kLeft}, {{{kLeft, kDown, 5000}, {kLeft, kUp, 5010}}}, {"011", "000"}},
      {"a click behind a held release",
       {kSpace, kLeft},
       {{{kSpace, kDown, 5000}, {kSpace, kUp, 7000}, {kLeft, kDown, 7010}}},
       {"110 110", "001 100"}},
      {"two keys pressed together around another's held release",
       {kSpace, kA, kB},
       {{{kSpace, kDown, 5000}, {kA, kDown, 5300}, {kSpace, kUp, 5310}, {kB, kDown, 5320}, {kA, kUp, 5600},
         {kB, kUp, 5610}}},
       {"110 110 110", "001 001 001", "000 000 000"}},
      {"a key let go beside a held release",
       {kSpace, kA},
       {{{kA, kDown, 4000}}, {{kSpace, kDown, 5000}, {kSpace, kUp, 5200}, {kA, kUp, 5210}}},
       {"000 110", "110 001", "001 000"}},
      {"held, let go and held again",
       {kSpace},
       {{{kSpace, kDown, 5000}, {kSpace, kUp, 5200}, {kSpace, kDown, 5300}, {kSpace, kUp, 5500}}},
       {"110", "111", "001"}},
#if defined(SDL_VIDEO_DRIVER_X11)
      {"held through a busy step, fetched at once",
       {kSpace},
       {{{kSpace, kDown, 9000, 100}, {kSpace, kUp, 9000, 1100}}},
       {"110", "001"}},
      {"tapped during a busy step, fetched at once",
       {kSpace},
       {{{kSpace, kDown, 9000, 100}, {kSpace, kUp, 9000, 105}}},
       {"011", "000"}},
      {"a button held through a busy step, fetched at once",
       {kLeft},
       {{{kLeft, kDown, 9000, 100}, {kLeft, kUp, 9000, 200}}},
       {"110", "001"}},
      {"a button clicked during a busy step, fetched at once",
       {kLeft},
       {{{kLeft, kDown, 9000, 100}, {kLeft, kUp, 9000, 110}}},
       {"011", "000"}},
      // The window lost the keyboard: SDL lets go of the keys held itself,
      // with no time of the server's, after A's tap that the server timed.
      {"let go by SDL as the window lost the keyboard, fetched at once",
       {kSpace, kA},
       {{{kSpace, kDown, 9000, 100}, {kA, kDown, 9000, 150}, {kA, kUp, 9000, 155}, {kSpace, kUp, 9000}}},
       {"011 011", "000 000"}},
      {"pressed by SDL as the window took the keyboard, let go at the server, fetched at once",
       {kSpace},
       {{{kSpace, kDown, 9000}, {kSpace, kUp, 9000, 5000}}},
       {"011", "000"}},
#endif
  };
  struct Key {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    int32_t code;
  };
  const Key keys[] = {{SDLK_SPACE, SDL_SCANCODE_SPACE, 32}, {SDLK_a, SDL_SCANCODE_A, 'A'}, {SDLK_b, SDL_SCANCODE_B, 'B'}};
  auto seen_of = [&](Input input) {
    const bool left = input == kLeft;
    const int32_t code = left ? 0 : keys[input].code;
    const bool flags[] = {left ? IsMouseButtonDown(1) : IsKeyDown(code),
                          left ? IsMouseButtonPressed(1) : IsKeyPressed(code),
                          left ? IsMouseButtonReleased(1) : IsKeyReleased(code)};
    std::string seen;
    for (bool f : flags) seen += f ? '1' : '0';
    return seen;
  };
  constexpr int kPassesAStep = 5;
  ConnectGameWindow(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_input = InputState();
    std::vector<std::string> seen;
    for (size_t step = 0; step < c.seen.size(); ++step) {
      if (step < c.queued_before_step.size()) {
        for (const Change& k : c.queued_before_step[step]) {
          const bool left = k.input == kLeft;
          if (k.server_ms != 0) QueueServerTime(k.down, k.server_ms, left ? 1 : 0);
          if (left) {
            QueueButton(k.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, k.queued_ms);
          } else {
            const Key& key = keys[k.input];
            PushKey(k.down ? SDL_KEYDOWN : SDL_KEYUP, key.sym, key.scancode, KMOD_NONE, 0, k.queued_ms, k.repeat);
          }
        }
      }
      StartNextStepKeys();
      for (int pass = 0; pass < kPassesAStep; ++pass) ProcessMessagesForNextStep();
      std::string step_seen;
      for (Input input : c.watched) step_seen += (step_seen.empty() ? "" : " ") + seen_of(input);
      seen.push_back(step_seen);
      ResetStepInput();
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(platform::WindowEventsPending());
  }
  DisconnectGameWindow();
  // The keys' counts for the direct query start anew for the tests after.
  for (int32_t key : {32, int32_t('A'), int32_t('B'), int32_t(platform::vk::kLButton)}) QueryKeyDirect(key);
}

// A key held, let go and pressed again while the game could not take them:
// its second press waits a step behind the release held back, and the
// character that press typed waits with it, so the game reads it in the
// step that sees the key pressed; the key typed after it waits too, so
// keyboard_string has the characters in the order they were typed.
TEST_F(SdlInputTest, TheTextOfAKeyPressWaitsWithIt) {
  ConnectGameWindow(0);
  PushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_NONE, 0, 5000);
  PushText("x");
  PushKey(SDL_KEYUP, SDLK_x, SDL_SCANCODE_X, KMOD_NONE, 0, 5200);
  PushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_NONE, 0, 5300);
  PushText("X");
  PushKey(SDL_KEYDOWN, SDLK_y, SDL_SCANCODE_Y, KMOD_NONE, 0, 5310);
  PushText("y");
  std::vector<std::string> typed;
  for (int step = 0; step < 3; ++step) {
    StartNextStepKeys();
    ProcessMessagesForNextStep();
    typed.push_back(GetKeyboardString() + (IsKeyPressed('X') ? "+" : ""));
    SetKeyboardString("");
    ResetStepInput();
  }
  DisconnectGameWindow();
  EXPECT_EQ(typed, (std::vector<std::string>{"x+", "Xy+", ""}));
  for (int32_t key : {int32_t('X'), int32_t('Y')}) QueryKeyDirect(key);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The X server's time of a key or button goes to the key or button event SDL
// made of it, past what SDL queues between the two (a pointer move), and to
// no event of another kind: not a wheel's turn, nor a key or button SDL made
// itself.
TEST_F(SdlInputTest, ServerTimesGoToTheKeyOrButtonTheyTellOf) {
  QueueServerTime(true, 100, 1);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  Queue(move, 9000);
  QueueButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 9000);
  QueueServerTime(true, 200, 4);  // the wheel turned up
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  Queue(wheel, 9000);
  QueueButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9000);
  QueueServerTime(true, 300, 3);  // the right button, not the left
  QueueButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 9000);
  QueueServerTime(false, 400);
  PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 0, 9000);
  QueueServerTime(true, 500);
  PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 0, 9000);
  PushKey(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 0, 9000);
  std::vector<uint32_t> times;
  platform::WindowEvent e;
  while (platform::PollWindowEvent(e)) {
    using K = platform::WindowEventKind;
    if (e.kind == K::kKeyDown || e.kind == K::kKeyUp || e.kind == K::kMouseDown || e.kind == K::kMouseUp)
      times.push_back(e.display_time_ms);
  }
  EXPECT_EQ(times, (std::vector<uint32_t>{100, 0, 0, 0, 500, 0}));
  for (int32_t key : {int32_t('A'), int32_t(platform::vk::kLButton)}) QueryKeyDirect(key);
}
#endif

TEST_F(SdlInputTest, OneCloseClickAsksOnce) {
  PushClose();
  PushQuit();  // SDL's follow-up of closing the last window
  PumpGameEvents();
  EXPECT_EQ(close_button_.Fired(), 1);
  PushQuit();  // a quit of its own (a signal) asks too
  PumpGameEvents();
  EXPECT_EQ(close_button_.Fired(), 2);

  g_settings.close_as_escape = true;
  PushClose();
  PumpGameEvents();
  EXPECT_TRUE(IsKeyDown(27));
  EXPECT_EQ(GetKeyboardLastKey(), 27);
  EXPECT_EQ(close_button_.Fired(), 2);
}

TEST_F(SdlInputTest, OtherWindowsAndQueuedSynthesisArePumped) {
  platform::SetInputWindowId(7);
  PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, 8);  // a dialog's window
  PushKey(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B, 0, 7);
  QueueSyntheticKeyPress('C');
  PumpGameEvents();
  EXPECT_FALSE(IsKeyDown('A'));
  EXPECT_TRUE(IsKeyDown('B'));
  EXPECT_TRUE(IsKeyDown('C'));
  QueryKeyDirect('C');
  EXPECT_TRUE(QueryKeyDirect('C')) << "a synthesised key-down holds the key";
  EXPECT_FALSE(QueryKeyDirect('D'));
  QueueSyntheticKeyRelease('C');
  PumpGameEvents();
  EXPECT_FALSE(QueryKeyDirect('C'));
}

// Size and paint changes go to the game window's own handlers only while it
// is connected; they never reach the input, and input around them still does.
TEST_F(SdlInputTest, WindowChangesLeaveTheInputAlone) {
  auto push = [](Uint8 event, Uint32 window) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = window;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  for (bool connected : {false, true}) {
    if (connected) ConnectGameWindow(7);
    platform::SetInputWindowId(7);
    g_input = InputState();
    push(SDL_WINDOWEVENT_SIZE_CHANGED, 7);
    push(SDL_WINDOWEVENT_EXPOSED, 8);  // another window's
    push(SDL_WINDOWEVENT_MOVED, 7);
    push(SDL_WINDOWEVENT_EXPOSED, 7);
    PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, 7);
    PumpGameEvents();
    EXPECT_TRUE(IsKeyDown('A')) << connected;
    EXPECT_EQ(GetKeyboardLastKey(), 'A') << connected;
  }
  DisconnectGameWindow();
}

// A file or a text dropped on a window comes with a copy SDL made for
// whoever takes the event; taking it, whichever loop does, frees it.
TEST_F(SdlInputTest, TakingADropFreesItsText) {
  for (int i = 0; i < 4; ++i) PushQuit();  // the queue's own entries are made before the count
  PumpGameEvents();
  const int before = SDL_GetNumAllocations();
  for (Uint32 type : {Uint32(SDL_DROPFILE), Uint32(SDL_DROPTEXT), Uint32(SDL_DROPBEGIN)}) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = type == SDL_DROPBEGIN ? nullptr : SDL_strdup("/tmp/dropped.txt");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  PumpGameEvents();
  EXPECT_EQ(SDL_GetNumAllocations(), before);
  // The same when a dialog's window closes with the drop still queued.
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup("/tmp/dropped.txt");
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  platform::DropWindowEventsOf(9);
  platform::WindowEvent taken;
  ASSERT_TRUE(platform::PollWindowEvent(taken));
  EXPECT_EQ(SDL_GetNumAllocations(), before);
  // And when the drop is among the events dropped (a drop names no window).
  e.drop.file = SDL_strdup("/tmp/dropped.txt");
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  platform::DropWindowEventsOf(0);
  EXPECT_FALSE(platform::PollWindowEvent(taken));
  EXPECT_EQ(SDL_GetNumAllocations(), before);
}

TEST_F(SdlInputTest, NumLockStateIsSettable) {
  platform::SetNumLock(true);
  EXPECT_TRUE(platform::IsNumLockOn());
  platform::SetNumLock(false);
  EXPECT_FALSE(platform::IsNumLockOn());
}

}  // namespace
