// The highscore built-ins: showing the table's window, the look settings,
// adding, clearing and reading entries, and drawing the table into the room.
#include <span>
#include <string>

#include "core/loop/score_state.h"
#include "core/loop/input_state.h"
#include "core/resources/font_table.h"
#include "functions/function_frame.h"
#include "functions/function_interaction.h"
#include "highscores/table.h"
#include "graphics/text.h"
#include "windows/message_dialog.h"

namespace {

#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* a, RValue& result)

// A rank far outside 1..10 must not wrap into it.
int32_t RankArg(const RValue* a) {
  const int64_t rank = ArgInt64(a, 0);
  return rank >= 1 && rank <= kHighscoreRanks ? int32_t(rank) : 0;
}

HANDLER(F_highscore_show) {
  (void)result;
  ShowHighscore(ArgInt(a, 0));
  ClearInput();
  return true;
}

// Sets the look but for the background colour and the font style, then
// shows the table as highscore_show does.
HANDLER(F_highscore_show_ext) {
  (void)result;
  RHighscoreLook& look = HighscoreLook();
  look.background = ArgInt(a, 1);
  look.border = ArgBool(a, 2);
  look.new_color = ArgInt(a, 3);
  look.other_color = ArgInt(a, 4);
  look.font_name = ArgString(a, 5);
  look.font_size = ArgInt(a, 6);
  ShowHighscore(ArgInt(a, 0));
  ClearInput();
  return true;
}

// Asks for the player's name through the message dialog's input box when
// the score qualifies; the input is cleared only after asking.
HANDLER(F_highscore_add_current) {
  (void)a;
  (void)result;
  if (AddCurrentHighscore(g_score.score, AskValue)) ClearInput();
  return true;
}

HANDLER(F_highscore_set_background) {
  (void)result;
  HighscoreLook().background = ArgInt(a, 0);
  return true;
}

HANDLER(F_highscore_set_border) {
  (void)result;
  HighscoreLook().border = ArgBool(a, 0);
  return true;
}

// Styles 0 plain, 1 bold, 2 italic, 3 bold italic; any other keeps the style.
HANDLER(F_highscore_set_font) {
  (void)result;
  RHighscoreLook& look = HighscoreLook();
  look.font_name = ArgString(a, 0);
  look.font_size = ArgInt(a, 1);
  const int64_t style = ArgInt64(a, 2);
  if (style >= 0 && style <= 3) look.font_style = int32_t(style);
  return true;
}

HANDLER(F_highscore_set_strings) {
  (void)result;
  RHighscoreLook& look = HighscoreLook();
  look.caption = ArgString(a, 0);
  look.nobody = ArgString(a, 1);
  look.close_text = ArgString(a, 2);
  return true;
}

HANDLER(F_highscore_set_colors) {
  (void)result;
  RHighscoreLook& look = HighscoreLook();
  look.back_color = ArgInt(a, 0);
  look.new_color = ArgInt(a, 1);
  look.other_color = ArgInt(a, 2);
  return true;
}

HANDLER(F_highscore_clear) {
  (void)a, (void)result;
  ClearHighscores();
  return true;
}

HANDLER(F_highscore_add) {
  (void)result;
  AddHighscore(ArgString(a, 0), ArgInt(a, 1));
  return true;
}

HANDLER(F_highscore_value) {
  SetResultReal(result, HighscoreValue(RankArg(a)));
  return true;
}

HANDLER(F_highscore_name) {
  SetResultString(result, HighscoreName(RankArg(a)));
  return true;
}

// Ten rows over the box: names at its left, scores right-aligned at its
// right, in the current font, colour, alpha and alignment.
HANDLER(F_draw_highscore) {
  (void)result;
  const int32_t left = ArgInt(a, 0);
  const int32_t top = ArgInt(a, 1);
  const int32_t width = RoundToLow32(ArgReal(a, 2) - ArgReal(a, 0));
  const int32_t row_height = RoundToLow32((ArgReal(a, 3) - ArgReal(a, 1)) / 10);
  const TextFont& font = *SelectTextFont();
  for (int32_t rank = 1; rank <= kHighscoreRanks; ++rank) {
    const RHighscoreEntry entry = ReadHighscoreEntry(rank);
    const double row_top = double(top) + double(rank - 1) * row_height;
    const std::string digits = std::to_string(entry.score);
    RenderText(font, entry.name, -1, -1, left, row_top);
    RenderText(font, digits, -1, -1, double(left) + width - MeasureTextWidth(font, digits, -1, -1), row_top);
  }
  return true;
}

#undef HANDLER

constexpr RFunctionRow kRows[] = {
    {"highscore_show", F_highscore_show, 1, "score"},
    {"highscore_show_ext", F_highscore_show_ext, 7, "score, back, border, newcol, othercol, font, size"},
    {"highscore_set_background", F_highscore_set_background, 1, "back"},
    {"highscore_set_border", F_highscore_set_border, 1, "show"},
    {"highscore_set_font", F_highscore_set_font, 3, "name, size, style"},
    {"highscore_set_strings", F_highscore_set_strings, 3, "caption, nobody, escape"},
    {"highscore_set_colors", F_highscore_set_colors, 3, "back, new, other"},
    {"highscore_clear", F_highscore_clear, 0, ""},
    {"highscore_add", F_highscore_add, 2, "name, score"},
    {"highscore_value", F_highscore_value, 1, "rank"},
    {"highscore_name", F_highscore_name, 1, "rank"},
    {"highscore_add_current", F_highscore_add_current, 0, ""},
    {"draw_highscore", F_draw_highscore, 4, "x1, y1, x2, y2"},
};

}  // namespace

std::span<const RFunctionRow> InteractionHighscoreRows() { return kRows; }
