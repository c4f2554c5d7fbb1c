// The splash built-ins: fifteen settings that the next splash shows with,
// and the calls that show a video, an image, a text or a web page.
#include <span>
#include <string>

#include "core/loop/input_state.h"
#include "core/loop/splash_show.h"
#include "functions/function_frame.h"
#include "functions/function_interaction.h"
#include "windows/splash_window.h"

namespace {

// HANDLER gives every built-in here the registry's handler signature; the two instance pointers
// and the argument count stay unnamed because no handler in this file reads them, and arguments
// are read by index from a.
#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* a, RValue& result)

// A flag is on when it rounds (halves to even) to 1 or more: 0.5 is off.
bool Flag(const RValue* a, int i) { return ArgInt64(a, i) >= 1; }

// FLAG_SETTING defines a one-argument built-in that stores Flag of its first argument in the named
// field of SplashSettings() and returns 0 to the script; for example splash_set_border(1.5) rounds
// to 2, so border is on.
#define FLAG_SETTING(name, field)        \
  HANDLER(name) {                        \
    result.SetReal(0);                   \
    SplashSettings().field = Flag(a, 0); \
    return true;                         \
  }

// Each of these ten calls writes its own field and no other, so settings can be given in any order
// before a show call.
FLAG_SETTING(F_splash_set_fullscreen, full_screen)
FLAG_SETTING(F_splash_set_border, border)
FLAG_SETTING(F_splash_set_adapt, adapt_size)
FLAG_SETTING(F_splash_set_top, stay_on_top)
FLAG_SETTING(F_splash_set_main, in_game_window)
FLAG_SETTING(F_splash_set_cursor, show_cursor)
FLAG_SETTING(F_splash_set_interrupt, interrupt)
FLAG_SETTING(F_splash_set_stop_key, stop_key)
FLAG_SETTING(F_splash_set_close_button, close_button)
FLAG_SETTING(F_splash_set_stop_mouse, stop_mouse)

HANDLER(F_splash_set_caption) {
  result.SetReal(0);
  // The caption is kept as the string reading of the argument, whatever its kind.
  SplashSettings().caption = ArgString(a, 0);
  return true;
}

HANDLER(F_splash_set_size) {
  result.SetReal(0);
  // Width and height are both rounded to ints and stored in the same call.
  SplashSettings().width = ArgInt(a, 0);
  SplashSettings().height = ArgInt(a, 1);
  return true;
}

HANDLER(F_splash_set_position) {
  result.SetReal(0);
  // The first argument becomes left and the second top.
  SplashSettings().left = ArgInt(a, 0);
  SplashSettings().top = ArgInt(a, 1);
  return true;
}

HANDLER(F_splash_set_color) {
  result.SetReal(0);
  // The colour is stored as an int; show_text writes the same field.
  SplashSettings().colour = ArgInt(a, 0);
  return true;
}

HANDLER(F_splash_set_scale) {
  result.SetReal(0);
  // Scale is the only setting kept as a real rather than rounded.
  SplashSettings().scale = ArgReal(a, 0);
  return true;
}

HANDLER(F_splash_show_video) {
  result.SetReal(0);
  // The second argument is the loop flag; the show's outcome goes to FinishSplashCall together
  // with the message constant for a missing video.
  FinishSplashCall(ShowSplashVideo(ArgString(a, 0), Flag(a, 1)), kSplashVideoMissing);
  return true;
}

HANDLER(F_splash_show_image) {
  result.SetReal(0);
  FinishSplashCall(ShowSplashImage(ArgString(a, 0), ArgInt(a, 1)), kSplashImageMissing);
  return true;
}

HANDLER(F_splash_show_text) {
  result.SetReal(0);
  FinishSplashCall(ShowSplashText(ArgString(a, 0), ArgInt(a, 1)), kSplashTextMissing);
  return true;
}

// Unlike the other show calls, the web page skips FinishSplashCall and has no missing-file
// message; the result of ShowSplashWeb is ignored, and the handler calls ClearInput itself.
HANDLER(F_splash_show_web) {
  result.SetReal(0);
  ShowSplashWeb(ArgString(a, 0), ArgInt(a, 1));
  ClearInput();
  return true;
}

// The older form takes full screen as its second argument and applies it with
// ChooseSplashFullScreen before the show, so the show sees that choice; the delay moves to third
// place.
HANDLER(F_show_image) {
  result.SetReal(0);
  ChooseSplashFullScreen(Flag(a, 1));
  FinishSplashCall(ShowSplashImage(ArgString(a, 0), ArgInt(a, 2)), kSplashImageMissing);
  return true;
}

HANDLER(F_show_video) {
  result.SetReal(0);
  ChooseSplashFullScreen(Flag(a, 1));
  FinishSplashCall(ShowSplashVideo(ArgString(a, 0), Flag(a, 2)), kSplashVideoMissing);
  return true;
}

HANDLER(F_show_text) {
  result.SetReal(0);
  ChooseSplashFullScreen(Flag(a, 1));
  // The colour goes into the shared settings before the show and overwrites any value from
  // splash_set_color, so it stays for later splashes.
  SplashSettings().colour = ArgInt(a, 2);
  FinishSplashCall(ShowSplashText(ArgString(a, 0), ArgInt(a, 3)), kSplashTextMissing);
  return true;
}

// Each row holds the script name, the handler, the argument count and the argument names; the
// count must cover every index its handler reads, as show_text reads a[0] to a[3] and so declares
// 4.
constexpr RFunctionRow kRows[] = {
    {"splash_set_caption", F_splash_set_caption, 1, "caption"},
    {"splash_set_fullscreen", F_splash_set_fullscreen, 1, "full"},
    {"splash_set_border", F_splash_set_border, 1, "border"},
    {"splash_set_size", F_splash_set_size, 2, "width, height"},
    {"splash_set_position", F_splash_set_position, 2, "x, y"},
    {"splash_set_adapt", F_splash_set_adapt, 1, "adapt"},
    {"splash_set_top", F_splash_set_top, 1, "top"},
    {"splash_set_color", F_splash_set_color, 1, "colour"},
    {"splash_set_main", F_splash_set_main, 1, "main"},
    {"splash_set_scale", F_splash_set_scale, 1, "scale"},
    {"splash_set_cursor", F_splash_set_cursor, 1, "visible"},
    {"splash_set_interrupt", F_splash_set_interrupt, 1, "interrupt"},
    {"splash_set_stop_key", F_splash_set_stop_key, 1, "stop"},
    {"splash_set_close_button", F_splash_set_close_button, 1, "show"},
    {"splash_set_stop_mouse", F_splash_set_stop_mouse, 1, "stop"},
    {"splash_show_video", F_splash_show_video, 2, "file, loop"},
    {"splash_show_image", F_splash_show_image, 2, "file, delay"},
    {"splash_show_text", F_splash_show_text, 2, "file, delay"},
    {"splash_show_web", F_splash_show_web, 2, "address, delay"},
    {"show_image", F_show_image, 3, "file, full, delay"},
    {"show_video", F_show_video, 3, "file, full, loop"},
    {"show_text", F_show_text, 4, "file, full, colour, delay"},
};

}  // namespace

// The span views a static array, so it stays valid for as long as the program runs.
std::span<const RFunctionRow> InteractionSplashRows() { return kRows; }
