// Text built-ins: font and alignment, measuring, and the eight ways of
// drawing a text (plain, with separation and wrap width, transformed,
// coloured, and their combinations).
#include <cmath>

#include "core/resources/font_table.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "functions/function_string.h"
#include "graphics/text.h"
#include "platform/text/user_locale.h"
#include "script/function_registry.h"

namespace {

// Shorthand for argument i as a real.
double R(const RValue* args, int i) { return ArgReal(args, i); }

// The font id is passed to SetDrawFont unchecked. The built-ins below draw and measure with
// SelectTextFont.
bool F_draw_set_font(CInstance*, CInstance*, int, RValue* a, RValue&) {
  SetDrawFont(ArgInt(a, 0));
  return true;
}

bool F_draw_set_halign(CInstance*, CInstance*, int, RValue* a, RValue&) {
  SetTextHAlign(ArgInt(a, 0));
  return true;
}

bool F_draw_set_valign(CInstance*, CInstance*, int, RValue* a, RValue&) {
  SetTextVAlign(ArgInt(a, 0));
  return true;
}

// The measuring built-ins take the string part as it is (a real measures as
// the empty text).
bool F_string_width(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  // The plain forms pass -1 for separation and width in the slots where the _ext forms pass the
  // script's sep and w.
  SetResultReal(result, MeasureTextWidth(*SelectTextFont(), ArgString(a, 0), -1, -1));
  return true;
}

bool F_string_height(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, MeasureTextHeight(*SelectTextFont(), ArgString(a, 0), -1, -1));
  return true;
}

// sep and w come from indices 1 and 2 as integers.
bool F_string_width_ext(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, MeasureTextWidth(*SelectTextFont(), ArgString(a, 0), ArgInt(a, 1), ArgInt(a, 2)));
  return true;
}

bool F_string_height_ext(CInstance*, CInstance*, int, RValue* a, RValue& result) {
  SetResultReal(result, MeasureTextHeight(*SelectTextFont(), ArgString(a, 0), ArgInt(a, 1), ArgInt(a, 2)));
  return true;
}

bool F_draw_text(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // Unlike measuring, drawing turns a real into text with DrawTextArgument, so a number argument
  // is printed. x and y are indices 0 and 1 and the text is index 2.
  RenderText(*SelectTextFont(), DrawTextArgument(a[2]), -1, -1, R(a, 0), R(a, 1));
  return true;
}

bool F_draw_text_ext(CInstance*, CInstance*, int, RValue* a, RValue&) {
  RenderText(*SelectTextFont(), DrawTextArgument(a[2]), ArgInt(a, 3), ArgInt(a, 4), R(a, 0), R(a, 1));
  return true;
}

bool F_draw_text_transformed(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // xscale, yscale and angle are indices 3-5.
  RenderTextTransformed(*SelectTextFont(), DrawTextArgument(a[2]), -1, -1, R(a, 0), R(a, 1), R(a, 3), R(a, 4), R(a, 5));
  return true;
}

bool F_draw_text_ext_transformed(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // With sep and w at 3 and 4, the transform shifts to indices 5-7.
  RenderTextTransformed(*SelectTextFont(), DrawTextArgument(a[2]), ArgInt(a, 3), ArgInt(a, 4), R(a, 0), R(a, 1),
                        R(a, 5), R(a, 6), R(a, 7));
  return true;
}

bool F_draw_text_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // The four corner colours are indices 3-6 and alpha is 7.
  RenderTextColored(*SelectTextFont(), DrawTextArgument(a[2]), -1, -1, R(a, 0), R(a, 1), ArgInt(a, 3), ArgInt(a, 4),
                    ArgInt(a, 5), ArgInt(a, 6), R(a, 7));
  return true;
}

bool F_draw_text_transformed_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // The transform is indices 3-5, the colours 6-9 and alpha 10.
  RenderTextTransformedColored(*SelectTextFont(), DrawTextArgument(a[2]), -1, -1, R(a, 0), R(a, 1), R(a, 3), R(a, 4),
                               R(a, 5), ArgInt(a, 6), ArgInt(a, 7), ArgInt(a, 8), ArgInt(a, 9), R(a, 10));
  return true;
}

bool F_draw_text_ext_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // sep and w are indices 3-4, the colours 5-8 and alpha 9.
  RenderTextColored(*SelectTextFont(), DrawTextArgument(a[2]), ArgInt(a, 3), ArgInt(a, 4), R(a, 0), R(a, 1),
                    ArgInt(a, 5), ArgInt(a, 6), ArgInt(a, 7), ArgInt(a, 8), R(a, 9));
  return true;
}

bool F_draw_text_ext_transformed_color(CInstance*, CInstance*, int, RValue* a, RValue&) {
  // The longest layout: sep and w at 3-4, transform 5-7, colours 8-11 and alpha 12.
  RenderTextTransformedColored(*SelectTextFont(), DrawTextArgument(a[2]), ArgInt(a, 3), ArgInt(a, 4), R(a, 0), R(a, 1),
                               R(a, 5), R(a, 6), R(a, 7), ArgInt(a, 8), ArgInt(a, 9), ArgInt(a, 10), ArgInt(a, 11),
                               R(a, 12));
  return true;
}

}  // namespace

// A string is returned unchanged. A real is formatted with RealToString, and only its first '.' is
// replaced by the user's decimal separator. For example, if the text is "3.25" and the separator
// is ",", the result is "3,25"; a text with no point is returned as it is.
std::string DrawTextArgument(const RValue& value) {
  if (value.IsString()) return value.Str();
  std::string text = RealToString(value.real);
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, platform::UserDecimalSeparator());
  return text;
}

// Each argument count is the highest index its handler reads plus one. For example,
// draw_text_ext_transformed_color reads up to index 12 and is registered with 13.
void RegisterTextFunctions() {
  RegisterFunction("draw_set_font", F_draw_set_font, 1, "font");
  RegisterFunction("draw_set_halign", F_draw_set_halign, 1, "halign");
  RegisterFunction("draw_set_valign", F_draw_set_valign, 1, "valign");
  RegisterFunction("string_width", F_string_width, 1, "string");
  RegisterFunction("string_height", F_string_height, 1, "string");
  RegisterFunction("string_width_ext", F_string_width_ext, 3, "string, sep, w");
  RegisterFunction("string_height_ext", F_string_height_ext, 3, "string, sep, w");
  RegisterFunction("draw_text", F_draw_text, 3, "x, y, string");
  RegisterFunction("draw_text_ext", F_draw_text_ext, 5, "x, y, string, sep, w");
  RegisterFunction("draw_text_transformed", F_draw_text_transformed, 6, "x, y, string, xscale, yscale, angle");
  RegisterFunction("draw_text_ext_transformed", F_draw_text_ext_transformed, 8, "x, y, string, sep, w, xscale, yscale, angle");
  RegisterFunction("draw_text_color", F_draw_text_color, 8, "x, y, string, c1, c2, c3, c4, alpha");
  RegisterFunction("draw_text_transformed_color", F_draw_text_transformed_color, 11, "x, y, string, xscale, yscale, angle, c1, c2, c3, c4, alpha");
  RegisterFunction("draw_text_ext_color", F_draw_text_ext_color, 10, "x, y, string, sep, w, c1, c2, c3, c4, alpha");
  RegisterFunction("draw_text_ext_transformed_color", F_draw_text_ext_transformed_color, 13, "x, y, string, sep, w, xscale, yscale, angle, c1, c2, c3, c4, alpha");
}
