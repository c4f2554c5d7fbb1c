// The splash actions: a video, an image or a text file shown as a splash,
// and the splash settings chosen from the action's menus.
#include "core/loop/splash_show.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "windows/splash_window.h"

ACTION_HANDLER(action_show_video) {
  (void)self, (void)other, (void)argc, (void)result;
  ChooseSplashFullScreen(ArgInt64(args, 1) > 0);
  FinishSplashCall(ShowSplashVideo(ArgString(args, 0), ArgInt64(args, 2) > 0), kSplashVideoMissing);
  return true;
}

ACTION_HANDLER(action_splash_video) {
  (void)self, (void)other, (void)argc, (void)result;
  FinishSplashCall(ShowSplashVideo(ArgString(args, 0), ArgInt64(args, 1) > 0), kSplashVideoMissing);
  return true;
}

ACTION_HANDLER(action_splash_text) {
  (void)self, (void)other, (void)argc, (void)result;
  FinishSplashCall(ShowSplashText(ArgString(args, 0), 0), kSplashTextMissing);
  return true;
}

ACTION_HANDLER(action_splash_image) {
  (void)self, (void)other, (void)argc, (void)result;
  FinishSplashCall(ShowSplashImage(ArgString(args, 0), 0), kSplashImageMissing);
  return true;
}

// Where: 0 the game window, 1 a normal window, 2 full screen; the three
// others are 0 for yes.
ACTION_HANDLER(action_splash_settings) {
  (void)self, (void)other, (void)argc, (void)result;
  RSplashSettings& s = SplashSettings();
  s.caption = ArgString(args, 0);
  const int64_t where = ArgInt64(args, 1);
  s.full_screen = where == 2;
  s.in_game_window = where == 0;
  s.close_button = ArgInt64(args, 2) == 0;
  s.stop_key = ArgInt64(args, 3) == 0;
  s.stop_mouse = ArgInt64(args, 4) == 0;
  return true;
}
