/*
 * Describes a fixed table of action functions and registers them as script functions. Each row
 * gives a name, a handler, an argument count and an argument text made of items separated by "; ",
 * plus a further text and a flag that this file only stores; the flag is true on rows such as
 * action_if and action_cd_present. RegisterActionFunctions runs at most once per program run. It
 * derives a comma-separated names string for each row from its argument text, builds registry rows
 * that point into those strings, and passes them to RegisterFunctions. ActionRows hands out the
 * same table unchanged, so its indices line up with the registry rows built from it.
 */
#include "functions/function_action.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "script/function_registry.h"

namespace {

// The handler of the six names that do nothing.
bool ActionNothing(CInstance*, CInstance*, int, RValue*, RValue&) { return true; }

// The actions in their fixed order: their function ids are 0 to 134.
const RActionRow kActions[] = {
    {"action_path_old", ActionNothing, 3, nullptr, "", false},
    {"action_set_sprite", action_set_sprite, 2, "sprite:sprite; scale (above 0 sets both scales, 0 or less keeps them)", "", false},
    {"action_draw_font", ActionNothing, 1, nullptr, "", false},
    {"action_draw_font_old", ActionNothing, 6, nullptr, "", false},
    {"action_fill_color", ActionNothing, 1, nullptr, "", false},
    {"action_line_color", ActionNothing, 1, nullptr, "", false},
    {"action_highscore", ActionNothing, 0, nullptr, "", false},
    {"action_move", action_move, 2, "directions:text (9 characters laid out as a numeric keypad, 1 marks a direction to choose from at random, the middle one stops); speed", "the current speed to speed", false},
    {"action_set_motion", action_set_motion, 2, "direction; speed", "the motion", false},
    {"action_set_hspeed", action_set_hspeed, 1, "hspeed", "hspeed", false},
    {"action_set_vspeed", action_set_vspeed, 1, "vspeed", "vspeed", false},
    {"action_set_gravity", action_set_gravity, 2, "direction; gravity", "gravity_direction and gravity", false},
    {"action_set_friction", action_set_friction, 1, "friction", "friction", false},
    {"action_move_point", action_move_point, 3, "x; y; speed", "the position to x and y", false},
    {"action_move_to", action_move_to, 2, "x; y", "the position to x and y", false},
    {"action_move_start", action_move_start, 0, "", "", false},
    {"action_move_random", action_move_random, 2, "hsnap; vsnap", "", false},
    {"action_snap", action_snap, 2, "hsnap; vsnap", "", false},
    {"action_wrap", action_wrap, 1, "direction:choice (0 horizontal, 1 vertical, 2 both)", "", false},
    {"action_reverse_xdir", action_reverse_xdir, 0, "", "", false},
    {"action_reverse_ydir", action_reverse_ydir, 0, "", "", false},
    {"action_move_contact", action_move_contact, 3, "direction; maximum; against:choice (0 solid, 1 all)", "", false},
    {"action_bounce", action_bounce, 2, "precise:choice (0 no, 1 yes); against:choice (0 solid, 1 all)", "", false},
    {"action_path", action_path, 4, "path:path; speed; at_end:choice (0 stop, 1 restart, 2 continue, 3 reverse); position:choice (0 relative, 1 absolute)", "", false},
    {"action_path_end", action_path_end, 0, "", "", false},
    {"action_path_position", action_path_position, 1, "position (0 to 1)", "path_position", false},
    {"action_path_speed", action_path_speed, 1, "speed", "path_speed", false},
    {"action_linear_step", action_linear_step, 4, "x; y; speed; stop_at:choice (0 solid only, 1 all instances)", "the position to x and y", false},
    {"action_potential_step", action_potential_step, 4, "x; y; speed; avoid:choice (0 solid only, 1 all instances)", "the position to x and y", false},
    {"action_kill_object", action_kill_object, 0, "", "", false},
    {"action_create_object", action_create_object, 3, "object:object; x; y", "the position to x and y", false},
    {"action_create_object_motion", action_create_object_motion, 5, "object:object; x; y; speed; direction", "the position to x and y", false},
    {"action_create_object_random", action_create_object_random, 6, "object1:object; object2:object; object3:object; object4:object (-1 for fewer); x; y", "the position to x and y", false},
    {"action_change_object", action_change_object, 2, "object:object; perform:choice (0 no, 1 yes: the destroy and create events)", "", false},
    {"action_kill_position", action_kill_position, 2, "x; y", "the position to x and y", false},
    {"action_sprite_set", action_sprite_set, 3, "sprite:sprite; subimage (-1 keeps the image); speed", "", false},
    {"action_sprite_transform", action_sprite_transform, 4, "xscale; yscale; angle; mirror:choice (0 no, 1 horizontal, 2 vertical, 3 both)", "", false},
    {"action_sprite_color", action_sprite_color, 2, "color:colour; alpha (0 to 1)", "", false},
    {"action_sound", action_sound, 2, "sound:sound; loop:choice (0 no, 1 yes)", "", false},
    {"action_end_sound", action_end_sound, 2, "sound:sound; unused:value (not read)", "", false},
    {"action_if_sound", action_if_sound, 1, "sound:sound", "", true},
    {"action_another_room", action_another_room, 2, "room:room; transition (0 none)", "", false},
    {"action_current_room", action_current_room, 1, "transition (0 none)", "", false},
    {"action_previous_room", action_previous_room, 1, "transition (0 none)", "", false},
    {"action_next_room", action_next_room, 1, "transition (0 none)", "", false},
    {"action_if_previous_room", action_if_previous_room, 0, "", "", true},
    {"action_if_next_room", action_if_next_room, 0, "", "", true},
    {"action_set_alarm", action_set_alarm, 2, "steps; alarm (0 to 11)", "the steps to an alarm that is set", false},
    {"action_sleep", action_sleep, 2, "milliseconds; redraw:choice (0 no, 1 yes)", "", false},
    {"action_set_timeline", action_set_timeline, 2, "timeline:timeline; position", "", false},
    {"action_timeline_set", action_timeline_set, 4, "timeline:timeline; position; start:choice (0 start now, 1 do not start); loop:choice (0 no, 1 loop)", "", false},
    {"action_timeline_start", action_timeline_start, 0, "", "", false},
    {"action_timeline_pause", action_timeline_pause, 0, "", "", false},
    {"action_timeline_stop", action_timeline_stop, 0, "", "", false},
    {"action_set_timeline_position", action_set_timeline_position, 1, "position", "timeline_position", false},
    {"action_set_timeline_speed", action_set_timeline_speed, 1, "speed", "timeline_speed", false},
    {"action_message", action_message, 1, "message:text (# starts a line)", "", false},
    {"action_show_info", action_show_info, 0, "", "", false},
    {"action_show_video", action_show_video, 3, "file:text; where:choice (0 in the game window, 1 full screen); loop:choice (0 no, 1 loop)", "", false},
    {"action_splash_video", action_splash_video, 2, "file:text; loop:choice (0 no, 1 loop)", "", false},
    {"action_splash_text", action_splash_text, 1, "file:text", "", false},
    {"action_splash_image", action_splash_image, 1, "file:text", "", false},
    {"action_splash_web", action_splash_web, 2, "address:text; where:choice (0 splash window, 1 browser)", "", false},
    {"action_splash_settings", action_splash_settings, 5, "caption:text; where:choice (0 game window, 1 normal window, 2 full screen); close_button:choice (0 show, 1 hide); stop_by_key:choice (0 yes, 1 no); stop_by_mouse:choice (0 yes, 1 no)", "", false},
    {"action_end_game", action_end_game, 0, "", "", false},
    {"action_restart_game", action_restart_game, 0, "", "", false},
    {"action_save_game", action_save_game, 1, "file:text", "", false},
    {"action_load_game", action_load_game, 1, "file:text", "", false},
    {"action_replace_sprite", action_replace_sprite, 3, "sprite:sprite; file:text; images", "", false},
    {"action_replace_sound", action_replace_sound, 2, "sound:sound; file:text", "", false},
    {"action_replace_background", action_replace_background, 2, "background:background; file:text", "", false},
    {"action_if_empty", action_if_empty, 3, "x; y; objects:choice (0 only solid, 1 all)", "the position to x and y", true},
    {"action_if_collision", action_if_collision, 3, "x; y; objects:choice (0 only solid, 1 all)", "the position to x and y", true},
    {"action_if", action_if, 1, "expression:value (true from 0.5)", "", true},
    {"action_if_number", action_if_number, 3, "object:object; number; operation:choice (0 equal, 1 smaller, 2 larger)", "", true},
    {"action_if_object", action_if_object, 3, "object:object; x; y", "the position to x and y", true},
    {"action_if_question", action_if_question, 1, "question:text (# starts a line)", "", true},
    {"action_if_dice", action_if_dice, 1, "sides", "", true},
    {"action_if_mouse", action_if_mouse, 1, "button:choice (0 no button, 1 left, 2 right, 3 middle)", "", true},
    {"action_if_aligned", action_if_aligned, 2, "hsnap; vsnap", "", true},
    {"action_execute_script", action_execute_script, 6, "script:script; argument0:value; argument1:value; argument2:value; argument3:value; argument4:value", "", false},
    {"action_inherited", action_inherited, 0, "", "", false},
    {"action_if_variable", action_if_variable, 3, "value1:value; value2:value; operation:choice (0 equal, 1 smaller, 2 larger)", "", true},
    {"action_draw_variable", action_draw_variable, 3, "value:value; x; y", "the position to x and y", false},
    {"action_set_score", action_set_score, 1, "value", "score", false},
    {"action_if_score", action_if_score, 2, "value; operation:choice (0 equal, 1 smaller, 2 larger)", "", true},
    {"action_draw_score", action_draw_score, 3, "x; y; caption:text", "the position to x and y", false},
    {"action_highscore_show", action_highscore_show, 5, "background:background (-1 none); border:choice (0 no, 1 yes); new_color:colour; other_color:colour; font:text (name,size,colour,bold,italic,underline,strikeout with 1 or 0 for the styles, such as Arial,12,0,1,0,0,0)", "", false},
    {"action_highscore_clear", action_highscore_clear, 0, "", "", false},
    {"action_set_life", action_set_life, 1, "value", "lives", false},
    {"action_if_life", action_if_life, 2, "value; operation:choice (0 equal, 1 smaller, 2 larger)", "", true},
    {"action_draw_life", action_draw_life, 3, "x; y; caption:text", "the position to x and y", false},
    {"action_draw_life_images", action_draw_life_images, 3, "x; y; image:sprite", "the position to x and y", false},
    {"action_set_health", action_set_health, 1, "value", "health", false},
    {"action_if_health", action_if_health, 2, "value; operation:choice (0 equal, 1 smaller, 2 larger)", "", true},
    {"action_draw_health", action_draw_health, 6, "x1; y1; x2; y2; back_color:choice (0 none, 1 to 16 black, gray, silver, white, maroon, green, olive, navy, purple, teal, red, lime, yellow, blue, fuchsia, aqua); bar_color:choice (0 red to yellow to lime, 1 black to gray to white, 2 to 17 one colour in the order of back_color from black)", "the position to both corners", false},
    {"action_set_caption", action_set_caption, 6, "show_score:choice (0 no, 1 yes); score_caption:text; show_lives:choice (0 no, 1 yes); lives_caption:text; show_health:choice (0 no, 1 yes); health_caption:text", "", false},
    {"action_partsyst_create", action_partsyst_create, 1, "depth", "", false},
    {"action_partsyst_destroy", action_partsyst_destroy, 0, "", "", false},
    {"action_partsyst_clear", action_partsyst_clear, 0, "", "", false},
    {"action_parttype_create_old", action_parttype_create_old, 6, "type (a slot, 0 to 15); shape (a pt_shape_ constant); size_min; size_max; color_start:colour; color_end:colour", "", false},
    {"action_parttype_create", action_parttype_create, 6, "type (a slot, 0 to 15); shape (a pt_shape_ constant); sprite:sprite (-1 none); size_min; size_max; size_increase", "", false},
    {"action_parttype_color", action_parttype_color, 6, "type (a slot, 0 to 15); color_kind:choice (0 mixed, 1 changing); color1:colour; color2:colour; alpha_start; alpha_end", "", false},
    {"action_parttype_life", action_parttype_life, 3, "type (a slot, 0 to 15); life_min; life_max", "", false},
    {"action_parttype_speed", action_parttype_speed, 6, "type (a slot, 0 to 15); speed_min; speed_max; direction_min; direction_max; friction", "", false},
    {"action_parttype_gravity", action_parttype_gravity, 3, "type (a slot, 0 to 15); amount; direction", "", false},
    {"action_parttype_secondary", action_parttype_secondary, 5, "type (a slot, 0 to 15); step_type (a slot); step_count; death_type (a slot); death_count", "", false},
    {"action_partemit_create", action_partemit_create, 6, "emitter (a slot, 0 to 15); shape (a ps_shape_ constant); xmin; xmax; ymin; ymax", "", false},
    {"action_partemit_destroy", action_partemit_destroy, 1, "emitter (a slot, 0 to 15)", "", false},
    {"action_partemit_burst", action_partemit_burst, 3, "emitter (a slot, 0 to 15); type (a slot, 0 to 15); number", "", false},
    {"action_partemit_stream", action_partemit_stream, 3, "emitter (a slot, 0 to 15); type (a slot, 0 to 15); number (every step)", "", false},
    {"action_cd_play", action_cd_play, 2, "first_track; last_track", "", false},
    {"action_cd_stop", action_cd_stop, 0, "", "", false},
    {"action_cd_pause", action_cd_pause, 0, "", "", false},
    {"action_cd_resume", action_cd_resume, 0, "", "", false},
    {"action_cd_present", action_cd_present, 0, "", "", true},
    {"action_cd_playing", action_cd_playing, 0, "", "", true},
    {"action_set_cursor", action_set_cursor, 2, "sprite:sprite (-1 none); cursor:choice (0 hide, 1 show)", "", false},
    {"action_webpage", action_webpage, 1, "address:text", "", false},
    {"action_draw_sprite", action_draw_sprite, 4, "sprite:sprite; x; y; subimage (-1 the current image)", "the position to x and y", false},
    {"action_draw_background", action_draw_background, 4, "background:background; x; y; tiled:choice (0 no, 1 yes)", "the position to x and y", false},
    {"action_draw_text", action_draw_text, 3, "text:value (# starts a line); x; y", "the position to x and y", false},
    {"action_draw_text_transformed", action_draw_text_transformed, 6, "text:value (# starts a line); x; y; xscale; yscale; angle", "the position to x and y", false},
    {"action_draw_rectangle", action_draw_rectangle, 5, "x1; y1; x2; y2; filled:choice (0 filled, 1 outline)", "the position to both corners", false},
    {"action_draw_gradient_hor", action_draw_gradient_hor, 6, "x1; y1; x2; y2; color1:colour (left); color2:colour (right)", "the position to both corners", false},
    {"action_draw_gradient_vert", action_draw_gradient_vert, 6, "x1; y1; x2; y2; color1:colour (top); color2:colour (bottom)", "the position to both corners", false},
    {"action_draw_ellipse", action_draw_ellipse, 5, "x1; y1; x2; y2; filled:choice (0 filled, 1 outline)", "the position to both corners", false},
    {"action_draw_ellipse_gradient", action_draw_ellipse_gradient, 6, "x1; y1; x2; y2; color1:colour (centre); color2:colour (edge)", "the position to both corners", false},
    {"action_draw_line", action_draw_line, 4, "x1; y1; x2; y2", "the position to both ends", false},
    {"action_draw_arrow", action_draw_arrow, 5, "x1; y1; x2; y2; tip_size", "the position to both ends", false},
    {"action_color", action_color, 1, "color:colour", "", false},
    {"action_font", action_font, 2, "font:font; align:choice (0 left, 1 centre, 2 right)", "", false},
    {"action_fullscreen", action_fullscreen, 1, "action:choice (0 switch, 1 window, 2 full screen)", "", false},
    {"action_snapshot", action_snapshot, 1, "file:text", "", false},
    {"action_effect", action_effect, 6, "kind (an ef_ constant); x; y; size:choice (0 small, 1 medium, 2 large); color:colour; where:choice (0 below objects, 1 above objects)", "the position to x and y", false},
};

// The registry's names of an action's arguments: the label of each item of
// its argument texts, or unused1, unused2 ... for the arguments of an action
// that reads none.
std::string ArgumentNames(const RActionRow& row) {
  // Collects the labels joined with ", ", in the order their items appear.
  std::string out;
  // A null argument text marks the rows handled by ActionNothing, and each gets one generated name
  // per declared argument. For action_path_old, with a count of 3, the result is "unused1,
  // unused2, unused3". For action_highscore, with a count of 0, the loop never runs and the result
  // is empty.
  if (!row.arguments) {
    // The first name goes in without a separator; each later one is preceded by ", ".
    for (int32_t i = 1; i <= row.argument_count; ++i) out += (i == 1 ? "unused" : ", unused") + std::to_string(i);
    return out;
  }
  // A text that is not null but empty, as for action_move_start, skips the loop below, so that row
  // also gets an empty names string.
  const std::string_view items = row.arguments;
  // The variable at marks the start of the current item. Each pass takes one item and then moves
  // at past the separator that follows it, until the end of the text is reached.
  for (size_t at = 0; at < items.size();) {
    // When no separator is left, find returns npos, and min clamps that to the size so the last
    // item runs to the end of the text.
    const size_t end = std::min(items.find("; ", at), items.size());
    const std::string_view item = items.substr(at, end - at);
    if (!out.empty()) out += ", ";
    // The label is the part of the item before its first ':' or space, whichever comes first. So
    // "sprite:sprite" gives "sprite" and "position (0 to 1)" gives "position". "hspeed" has
    // neither, and because substr takes npos as the rest of the view, the whole item is the label.
    // Traced through, "x; y; speed" becomes "x, y, speed".
    out += item.substr(0, item.find_first_of(": "));
    // Steps over the two characters of "; ", or sets at to the size so the loop ends. Commas
    // inside an item, as in the font text of action_highscore_show, do not split it, because only
    // "; " separates items.
    at = end == items.size() ? end : end + 2;
  }
  return out;
}

}  // namespace

// The static flag makes every call after the first return at once, so the rows reach
// RegisterFunctions only once per program run.
void RegisterActionFunctions() {
  static bool g_registered = false;
  if (g_registered) return;
  g_registered = true;
  // Built once by an immediately invoked lambda and kept static, so the strings live until the
  // program ends. The registry rows below hold c_str pointers into them. This array must be
  // initialised before those rows, which it is, because its definition runs first and the next
  // lambda reads it.
  static const auto argument_names = [] {
    std::array<std::string, std::size(kActions)> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = ArgumentNames(kActions[i]);
    return out;
  }();
  static const auto registry_rows = [] {
    // Starts value-initialised; the loop then overwrites every slot, so none is left empty.
    std::array<RFunctionRow, std::size(kActions)> out{};
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = {kActions[i].name, kActions[i].handler, kActions[i].argument_count, argument_names[i].c_str()};
    return out;
  }();
  // Both arrays are static, so the rows passed here, and the strings their names point into, last
  // until the program ends.
  RegisterFunctions(registry_rows);
}

// The span covers the whole table, with nothing copied or filtered, so index i of the span is the
// action whose registry row was built at index i above.
std::span<const RActionRow> ActionRows() { return kActions; }
