// The question actions about places, counts, chance, the mouse and the grid,
// and the actions that keep score, lives and health and the caption that
// shows them.
#include <cmath>
#include <cstdint>

#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/loop/score_state.h"
#include "core/events/event_context.h"
#include "core/loop/input_state.h"
#include "core/world/instance.h"
#include "core/world/instance_commands.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "highscores/table.h"
#include "graphics/font_description.h"
#include "script/error_report.h"
#include "script/random.h"

namespace {

// A value compared with a number by the operation menu: 1 smaller, 2 larger,
// any other choice equal.
bool Compare(double value, double number, const RValue& operation) {
  switch (ArgInt(&operation, 0)) {
    case 1:
      return value < number;
    case 2:
      return value > number;
    default:
      return value == number;
  }
}

// Whether self would be free at the place: of solid instances only for the
// first choice, of all instances for any other.
bool PlaceIsEmpty(CInstance* self, const RValue* args) {
  const double x = ArgReal(args, 0) + RelativeX(self), y = ArgReal(args, 1) + RelativeY(self);
  return ArgInt(args, 2) == 0 ? IsPlaceFree(self, x, y) : IsPlaceEmpty(self, x, y);
}

// Whether the coordinate lies on a grid of the given spacing, within 0.001;
// a spacing of 0 or less puts every coordinate on it.
bool OnGrid(double coordinate, double snap) {
  return !(snap > 0) || std::fabs(coordinate - std::nearbyint(coordinate / snap) * snap) < 0.001;
}

}  // namespace

ACTION_HANDLER(action_if_empty) {
  (void)other, (void)argc;
  SetResultBool(result, PlaceIsEmpty(self, args));
  return true;
}

ACTION_HANDLER(action_if_collision) {
  (void)other, (void)argc;
  SetResultBool(result, !PlaceIsEmpty(self, args));
  return true;
}

ACTION_HANDLER(action_if_number) {
  (void)self, (void)other, (void)argc;
  SetResultBool(result, Compare(CountInstances(ArgInt(args, 0)), ArgReal(args, 1), args[2]));
  return true;
}

ACTION_HANDLER(action_if_object) {
  (void)other, (void)argc;
  const double x = ArgReal(args, 1) + RelativeX(self), y = ArgReal(args, 2) + RelativeY(self);
  SetResultBool(result, IsPlaceMeeting(self, ArgInt(args, 0), x, y));
  return true;
}

ACTION_HANDLER(action_if_dice) {
  (void)self, (void)other, (void)argc;
  const double sides = ArgReal(args, 0);
  if (!(sides > 1)) {
    SetResultBool(result, true);
    return true;
  }
  // The range is drawn unsigned so that dice of more than two million sides
  // stay dice; beyond the generator's range the chance is its smallest.
  const int64_t range = RoundToInt64(1000 * sides);
  const uint32_t draw_range = range > int64_t(UINT32_MAX) || range < 0 ? UINT32_MAX : uint32_t(range);
  SetResultBool(result, uint32_t(RandomBelowUnsigned(draw_range)) <= 1000);
  return true;
}

ACTION_HANDLER(action_if_mouse) {
  (void)self, (void)other, (void)argc;
  const int32_t button = ArgInt(args, 0);
  if (button >= 1 && button <= 3)
    SetResultBool(result, IsMouseButtonDown(button) || IsMouseButtonReleased(button));
  else
    SetResultBool(result, GetMouseButton() == 0);
  return true;
}

ACTION_HANDLER(action_if_aligned) {
  (void)other, (void)argc;
  SetResultBool(result, self && OnGrid(self->x, ArgReal(args, 0)) && OnGrid(self->y, ArgReal(args, 1)));
  return true;
}

ACTION_HANDLER(action_set_score) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t value = ArgInt(args, 0);
  g_score.score = g_event.argument_relative ? int32_t(uint32_t(g_score.score) + uint32_t(value)) : value;
  return true;
}

ACTION_HANDLER(action_if_score) {
  (void)self, (void)other, (void)argc;
  SetResultBool(result, Compare(g_score.score, ArgReal(args, 0), args[1]));
  return true;
}

// The no-more-lives event runs only when lives cross from above 0 to 0 or below.
ACTION_HANDLER(action_set_life) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t before = g_score.lives;
  const int32_t value = ArgInt(args, 0);
  g_score.lives = g_event.argument_relative ? int32_t(uint32_t(before) + uint32_t(value)) : value;
  if (before > 0 && g_score.lives <= 0) PerformEventForAll(kEventTypeOther, kOtherNoMoreLives);
  return true;
}

ACTION_HANDLER(action_if_life) {
  (void)self, (void)other, (void)argc;
  SetResultBool(result, Compare(g_score.lives, ArgReal(args, 0), args[1]));
  return true;
}

ACTION_HANDLER(action_set_health) {
  (void)self, (void)other, (void)argc, (void)result;
  const double before = g_score.health;
  g_score.health = g_event.argument_relative ? before + ArgReal(args, 0) : ArgReal(args, 0);
  if (before > 0 && g_score.health <= 0) PerformEventForAll(kEventTypeOther, kOtherNoMoreHealth);
  return true;
}

ACTION_HANDLER(action_if_health) {
  (void)self, (void)other, (void)argc;
  SetResultBool(result, Compare(g_score.health, ArgReal(args, 0), args[1]));
  return true;
}

// The caption then shows the score even while it is 0, as after any
// assignment of show_score.
ACTION_HANDLER(action_set_caption) {
  (void)self, (void)other, (void)argc, (void)result;
  g_score.score_requested = true;
  g_score.show_score = ArgInt(args, 0) == 1;
  g_score.caption_score = ArgString(args, 1);
  g_score.show_lives = ArgInt(args, 2) == 1;
  g_score.caption_lives = ArgString(args, 3);
  g_score.show_health = ArgInt(args, 4) == 1;
  g_score.caption_health = ArgString(args, 5);
  return true;
}

// The font is one text: name, size, colour (not used here) and the bold,
// italic, underline and strike-out flags, separated by commas.
ACTION_HANDLER(action_highscore_show) {
  (void)self, (void)other, (void)argc, (void)result;
  const std::unique_ptr<RFontDescription> font = CreateFontFromText(ArgString(args, 4));
  if (!font) {
    ShowRuntimeError("'" + ArgString(args, 4) + "' is not a valid font for the highscore table.", false);
    return true;
  }
  RHighscoreLook& look = HighscoreLook();
  look.background = ArgInt(args, 0);
  look.border = ArgInt(args, 1) == 1;
  look.new_color = ArgInt(args, 2);
  look.other_color = ArgInt(args, 3);
  look.font_name = font->name;
  look.font_size = font->size;
  look.font_style = (font->bold ? 1 : 0) | (font->italic ? 2 : 0) | (font->underline ? 4 : 0) |
                    (font->strikeout ? 8 : 0);
  ShowHighscore(g_score.score);
  ClearInput();
  return true;
}

ACTION_HANDLER(action_highscore_clear) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  ClearHighscores();
  return true;
}
