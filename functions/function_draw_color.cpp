// Colour built-ins: making colours from red, green and blue or from hue,
// saturation and value and taking them apart, mixing two colours; and the
// drawing state every drawing built-in uses: colour, alpha, blend mode,
// clearing the target and reading a pixel back from the screen.
#include "core/loop/run_state.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/color.h"
#include "graphics/draw_device.h"
#include "graphics/shapes.h"
#include "core/loop/game_window.h"
#include "script/function_registry.h"

namespace {

// The arguments are room coordinates; RoomToScreenPoint maps them through the current view
// (g_run.view_current) to the screen pixel that GetScreenPixel reads, and that pixel's value comes
// back as a real.
bool F_draw_getpixel(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  int32_t x = 0, y = 0;
  RoomToScreenPoint(g_run.view_current, x, y, ArgReal(args, 0), ArgReal(args, 1));
  SetResultReal(result, GetScreenPixel(x, y));
  return true;
}

bool F_draw_set_color(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetDrawColor(ArgInt(args, 0));
  return true;
}

bool F_draw_set_alpha(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetDrawAlpha(ArgReal(args, 0));
  return true;
}

bool F_draw_get_color(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetDrawColor());
  return true;
}

bool F_draw_get_alpha(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, GetDrawAlpha());
  return true;
}

// Nothing is clamped or masked: channels beyond 255 spill into the next byte.
// The sum is formed in extended precision so that huge channels cannot
// overflow an integer.
bool F_make_color(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Example: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023; red 300 with the others 0
  // gives 300, which color_get_red reads back as 44 and color_get_green as 1.
  const long double red = ArgInt64(args, 0), green = ArgInt64(args, 1), blue = ArgInt64(args, 2);
  SetResultReal(result, double(red + green * 256.0L + blue * 65536.0L));
  return true;
}

// Keeps the lowest eight bits of the integer argument, so 300 becomes 44 and -1 becomes 255;
// make_color_hsv therefore wraps every component into 0..255 rather than rejecting it.
uint8_t LowByte(const RValue* args, int i) { return uint8_t(ArgInt64(args, i) & 0xFF); }

bool F_make_color_hsv(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, HSVToColor(LowByte(args, 0), LowByte(args, 1), LowByte(args, 2)));
  return true;
}

// div and mod truncate toward zero, so a negative colour gives components of
// zero or below.
bool F_color_get_red(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Example: 33023 % 256 = 255, while -1 gives -1, not 255.
  SetResultReal(result, double(ArgInt64(args, 0) % 256));
  return true;
}

bool F_color_get_green(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Example: 33023 / 256 = 128, and 128 % 256 = 128.
  SetResultReal(result, double((ArgInt64(args, 0) / 256) % 256));
  return true;
}

bool F_color_get_blue(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Example: 33023 / 65536 = 0; the final % 256 drops any bits above the third byte.
  SetResultReal(result, double((ArgInt64(args, 0) / 65536) % 256));
  return true;
}

// Component picks which of the three values filled by ColorToHSV is returned: 0, 1 and 2 serve
// color_get_hue, color_get_saturation and color_get_value in the registration below. Each result
// comes from a uint8_t, so it is an integer from 0 to 255.
template <int Component>
bool ColorHsvComponent(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  uint8_t hsv[3] = {0, 0, 0};
  ColorToHSV(ArgInt(args, 0), hsv[0], hsv[1], hsv[2]);
  SetResultReal(result, hsv[Component]);
  return true;
}

bool F_merge_color(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The amount is passed on as a real; draw_healthbar calls the same MergeColors with 0.5 to get
  // its middle colour.
  SetResultReal(result, MergeColors(ArgInt(args, 0), ArgInt(args, 1), ArgReal(args, 2)));
  return true;
}

bool F_draw_set_blend_mode(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetBlendMode(ArgInt(args, 0));
  return true;
}

bool F_draw_set_blend_mode_ext(CInstance*, CInstance*, int, RValue* args, RValue&) {
  SetBlendModeExt(ArgInt(args, 0), ArgInt(args, 1));
  return true;
}

// Takes the colour as an integer; draw_clear_alpha adds a real alpha as its second argument.
bool F_draw_clear(CInstance*, CInstance*, int, RValue* args, RValue&) {
  ClearDrawingArea(ArgInt(args, 0));
  return true;
}

bool F_draw_clear_alpha(CInstance*, CInstance*, int, RValue* args, RValue&) {
  ClearDrawingAreaAlpha(ArgInt(args, 0), ArgReal(args, 1));
  return true;
}

}  // namespace

// make_color and make_color_rgb share F_make_color, so they behave identically; every other name
// maps to a function of its own.
void RegisterColorFunctions() {
  RegisterFunction("draw_getpixel", F_draw_getpixel, 2, "x, y");
  RegisterFunction("draw_set_color", F_draw_set_color, 1, "col");
  RegisterFunction("draw_set_alpha", F_draw_set_alpha, 1, "alpha");
  RegisterFunction("draw_get_color", F_draw_get_color, 0, "");
  RegisterFunction("draw_get_alpha", F_draw_get_alpha, 0, "");
  RegisterFunction("make_color", F_make_color, 3, "red, green, blue");
  RegisterFunction("make_color_rgb", F_make_color, 3, "red, green, blue");
  RegisterFunction("make_color_hsv", F_make_color_hsv, 3, "hue, saturation, value");
  RegisterFunction("color_get_red", F_color_get_red, 1, "col");
  RegisterFunction("color_get_green", F_color_get_green, 1, "col");
  RegisterFunction("color_get_blue", F_color_get_blue, 1, "col");
  RegisterFunction("color_get_hue", ColorHsvComponent<0>, 1, "col");
  RegisterFunction("color_get_saturation", ColorHsvComponent<1>, 1, "col");
  RegisterFunction("color_get_value", ColorHsvComponent<2>, 1, "col");
  RegisterFunction("merge_color", F_merge_color, 3, "col1, col2, amount");
  RegisterFunction("draw_set_blend_mode", F_draw_set_blend_mode, 1, "mode");
  RegisterFunction("draw_set_blend_mode_ext", F_draw_set_blend_mode_ext, 2, "src, dest");
  RegisterFunction("draw_clear", F_draw_clear, 1, "col");
  RegisterFunction("draw_clear_alpha", F_draw_clear_alpha, 2, "col, alpha");
}
