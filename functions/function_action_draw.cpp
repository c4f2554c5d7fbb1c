// The drawing actions of draw events: sprites, backgrounds, texts, shapes,
// the drawing colour and font, and the score, lives and health displays.
#include <cmath>
#include <string>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/resources/font_table.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "functions/function_action.h"
#include "functions/function_draw.h"
#include "functions/function_frame.h"
#include "graphics/shapes.h"
#include "graphics/text.h"
#include "script/error_report.h"

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
// The longest row of life images: lives in the billions would otherwise keep
// one draw event busy for minutes, and no window shows such a row.
constexpr int32_t kMaxLifeImages = 10000;

// The colour lists of the health bar's two menus (0x00BBGGRR). The back list
// starts with "no back"; the bar list gives low, middle and full colours.
constexpr int32_t kBackCount = 17;
constexpr int32_t kBackColours[kBackCount] = {
    0,       0,        8421504, 12632256, 16777215, 128,      32768,    32896,   8388608,
    8388736, 8421376,  255,     65280,    65535,    16711680, 16711935, 16776960};
struct RBarColours {
  int32_t low, middle, full;
};
constexpr int32_t kBarCount = 18;
constexpr RBarColours kBarColours[kBarCount] = {
    {255, 65535, 65280},         {0, 8421504, 16777215},      {0, 0, 0},
    {8421504, 8421504, 8421504}, {12632256, 12632256, 12632256}, {16777215, 16777215, 16777215},
    {128, 128, 128},             {32768, 32768, 32768},       {32896, 32896, 32896},
    {8388608, 8388608, 8388608}, {8388736, 8388736, 8388736}, {8421376, 8421376, 8421376},
    {255, 255, 255},             {65280, 65280, 65280},       {65535, 65535, 65535},
    {16711680, 16711680, 16711680}, {16711935, 16711935, 16711935}, {16776960, 16776960, 16776960}};

// Two corners from four arguments from first on, moved by self's position
// when the action is relative.
struct RCorners {
  double x1, y1, x2, y2;
};
RCorners CornersFrom(const CInstance* self, const RValue* args, int first = 0) {
  const double dx = RelativeX(self), dy = RelativeY(self);
  return {ArgReal(args, first) + dx, ArgReal(args, first + 1) + dy, ArgReal(args, first + 2) + dx,
          ArgReal(args, first + 3) + dy};
}

// The text at the position of arguments first and first + 1 (moved when
// relative) in the current font, colour and alignment, unwrapped.
void DrawTextAt(const CInstance* self, const std::string& text, const RValue* args, int first) {
  RenderText(*SelectTextFont(), text, -1, -1, ArgReal(args, first) + RelativeX(self),
             ArgReal(args, first + 1) + RelativeY(self));
}

}  // namespace

ACTION_HANDLER(action_draw_sprite) {
  (void)other, (void)argc, (void)result;
  const CSprite* sprite = GetSprite(ArgInt(args, 0));
  if (!sprite) {
    ShowRuntimeError("Trying to draw a non-existing sprite.", false);
    return true;
  }
  const double subimage = ArgReal(args, 3);
  const int32_t image = FloorToLow32(subimage < 0 ? (self ? self->image_index : 0) : subimage);
  sprite->DrawExt(image, ArgReal(args, 1) + RelativeX(self), ArgReal(args, 2) + RelativeY(self), 1, 1, 0, kWhite, 1);
  return true;
}

// Tiled copies cover the whole room whatever a view shows; one of them lies
// at the position.
ACTION_HANDLER(action_draw_background) {
  (void)other, (void)argc, (void)result;
  const CBackground* back = GetBackground(ArgInt(args, 0));
  if (!back) {
    ShowRuntimeError("Trying to draw a non-existing background.", false);
    return true;
  }
  const CRoom* room = g_loop.current_room;
  const double width = room ? room->width : 0, height = room ? room->height : 0;
  const bool tiled = ArgBool(args, 3);
  back->DrawTiled(ArgReal(args, 1) + RelativeX(self), ArgReal(args, 2) + RelativeY(self), 1, 1, tiled, tiled, 0, 0,
                  width, height, kWhite, 1);
  return true;
}

ACTION_HANDLER(action_draw_text) {
  (void)other, (void)argc, (void)result;
  DrawTextAt(self, DrawTextArgument(args[0]), args, 1);
  return true;
}

ACTION_HANDLER(action_draw_text_transformed) {
  (void)other, (void)argc, (void)result;
  RenderTextTransformed(*SelectTextFont(), DrawTextArgument(args[0]), -1, -1, ArgReal(args, 1) + RelativeX(self),
                        ArgReal(args, 2) + RelativeY(self), ArgReal(args, 3), ArgReal(args, 4), ArgReal(args, 5));
  return true;
}

ACTION_HANDLER(action_draw_rectangle) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  DrawRectangle(c.x1, c.y1, c.x2, c.y2, ArgBool(args, 4));
  return true;
}

ACTION_HANDLER(action_draw_gradient_hor) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  const int32_t left = ArgInt(args, 4), right = ArgInt(args, 5);
  DrawRectangleColor(c.x1, c.y1, c.x2, c.y2, left, right, right, left, false);
  return true;
}

ACTION_HANDLER(action_draw_gradient_vert) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  const int32_t top = ArgInt(args, 4), bottom = ArgInt(args, 5);
  DrawRectangleColor(c.x1, c.y1, c.x2, c.y2, top, top, bottom, bottom, false);
  return true;
}

ACTION_HANDLER(action_draw_ellipse) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  DrawEllipse(c.x1, c.y1, c.x2, c.y2, ArgBool(args, 4));
  return true;
}

ACTION_HANDLER(action_draw_ellipse_gradient) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  DrawEllipseColor(c.x1, c.y1, c.x2, c.y2, ArgInt(args, 4), ArgInt(args, 5), false);
  return true;
}

ACTION_HANDLER(action_draw_line) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  DrawLine(c.x1, c.y1, c.x2, c.y2);
  return true;
}

// Relative moves both ends; the tip keeps its size.
ACTION_HANDLER(action_draw_arrow) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  DrawArrow(c.x1, c.y1, c.x2, c.y2, ArgReal(args, 4));
  return true;
}

ACTION_HANDLER(action_color) {
  (void)self, (void)other, (void)argc, (void)result;
  SetDrawColor(ArgInt(args, 0));
  return true;
}

ACTION_HANDLER(action_font) {
  (void)self, (void)other, (void)argc, (void)result;
  SetDrawFont(ArgInt(args, 0));
  SetTextHAlign(ArgInt(args, 1));
  return true;
}

// A real is written as the string built-in writes it, with the user's
// decimal separator; one beyond the 64-bit integers gets that built-in's
// text too.
ACTION_HANDLER(action_draw_variable) {
  (void)other, (void)argc, (void)result;
  DrawTextAt(self, DrawTextArgument(args[0]), args, 1);
  return true;
}

ACTION_HANDLER(action_draw_score) {
  (void)other, (void)argc, (void)result;
  DrawTextAt(self, ArgString(args, 2) + std::to_string(g_score.score), args, 0);
  return true;
}

ACTION_HANDLER(action_draw_life) {
  (void)other, (void)argc, (void)result;
  DrawTextAt(self, ArgString(args, 2) + std::to_string(g_score.lives), args, 0);
  return true;
}

// One image 0 of the sprite per life, side by side from the position, at
// most kMaxLifeImages of them.
ACTION_HANDLER(action_draw_life_images) {
  (void)other, (void)argc, (void)result;
  const CSprite* sprite = GetSprite(ArgInt(args, 2));
  if (!sprite) return true;
  const double x = ArgReal(args, 0) + RelativeX(self), y = ArgReal(args, 1) + RelativeY(self);
  const double width = sprite->GetWidth();
  const int32_t count = g_score.lives < kMaxLifeImages ? g_score.lives : kMaxLifeImages;
  for (int32_t i = 0; i < count; ++i) sprite->DrawExt(0, x + i * width, y, 1, 1, 0, kWhite, 1);
  return true;
}

// A back choice outside the list draws no back; a bar choice outside the
// list takes the first bar colours. Neither reads beyond its list.
ACTION_HANDLER(action_draw_health) {
  (void)other, (void)argc, (void)result;
  const RCorners c = CornersFrom(self, args);
  const int32_t back = ArgInt(args, 4), bar = ArgInt(args, 5);
  const bool show_back = ArgBool(args, 4) && back < kBackCount;
  const RBarColours& colours = kBarColours[bar >= 0 && bar < kBarCount ? bar : 0];
  DrawHealthBar(c.x1, c.y1, c.x2, c.y2, g_score.health, show_back ? kBackColours[back] : 0, colours.low,
                colours.middle, colours.full, 0, show_back, true);
  return true;
}
