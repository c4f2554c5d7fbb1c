#include "functions/function_action.h"

#include "script/code_function.h"

namespace {

// The handler of the six names that do nothing.
bool ActionNothing(CInstance*, CInstance*, int, RValue*, RValue&) { return true; }

// The actions whose modules have not landed yet: registered with their names
// and counts so that games load and ids hold, they do nothing visible yet.
// A question among them answers false.
bool ActionNotYetBuilt(CInstance*, CInstance*, int, RValue*, RValue& result) {
  result.SetReal(0);
  return true;
}

struct RActionEntry {
  const char* name;
  TFunctionHandler handler;
  int32_t argument_count;
};

// The action names in their fixed order: their function ids are 0 to 134.
const RActionEntry kActions[] = {
    {"action_path_old", ActionNothing, 3},
    {"action_set_sprite", ActionNotYetBuilt, 2},
    {"action_draw_font", ActionNothing, 1},
    {"action_draw_font_old", ActionNothing, 6},
    {"action_fill_color", ActionNothing, 1},
    {"action_line_color", ActionNothing, 1},
    {"action_highscore", ActionNothing, 0},
    {"action_move", action_move, 2},
    {"action_set_motion", action_set_motion, 2},
    {"action_set_hspeed", action_set_hspeed, 1},
    {"action_set_vspeed", action_set_vspeed, 1},
    {"action_set_gravity", action_set_gravity, 2},
    {"action_set_friction", action_set_friction, 1},
    {"action_move_point", action_move_point, 3},
    {"action_move_to", action_move_to, 2},
    {"action_move_start", action_move_start, 0},
    {"action_move_random", action_move_random, 2},
    {"action_snap", action_snap, 2},
    {"action_wrap", action_wrap, 1},
    {"action_reverse_xdir", action_reverse_xdir, 0},
    {"action_reverse_ydir", action_reverse_ydir, 0},
    {"action_move_contact", action_move_contact, 3},
    {"action_bounce", action_bounce, 2},
    {"action_path", action_path, 4},
    {"action_path_end", action_path_end, 0},
    {"action_path_position", action_path_position, 1},
    {"action_path_speed", action_path_speed, 1},
    {"action_linear_step", action_linear_step, 4},
    {"action_potential_step", action_potential_step, 4},
    {"action_kill_object", ActionNotYetBuilt, 0},
    {"action_create_object", ActionNotYetBuilt, 3},
    {"action_create_object_motion", ActionNotYetBuilt, 5},
    {"action_create_object_random", ActionNotYetBuilt, 6},
    {"action_change_object", ActionNotYetBuilt, 2},
    {"action_kill_position", ActionNotYetBuilt, 2},
    {"action_sprite_set", ActionNotYetBuilt, 3},
    {"action_sprite_transform", ActionNotYetBuilt, 4},
    {"action_sprite_color", ActionNotYetBuilt, 2},
    {"action_sound", ActionNotYetBuilt, 2},
    {"action_end_sound", ActionNotYetBuilt, 2},
    {"action_if_sound", ActionNotYetBuilt, 1},
    {"action_another_room", action_another_room, 2},
    {"action_current_room", action_current_room, 1},
    {"action_previous_room", action_previous_room, 1},
    {"action_next_room", action_next_room, 1},
    {"action_if_previous_room", action_if_previous_room, 0},
    {"action_if_next_room", action_if_next_room, 0},
    {"action_set_alarm", action_set_alarm, 2},
    {"action_sleep", ActionNotYetBuilt, 2},
    {"action_set_timeline", ActionNotYetBuilt, 2},
    {"action_timeline_set", ActionNotYetBuilt, 4},
    {"action_timeline_start", ActionNotYetBuilt, 0},
    {"action_timeline_pause", ActionNotYetBuilt, 0},
    {"action_timeline_stop", ActionNotYetBuilt, 0},
    {"action_set_timeline_position", ActionNotYetBuilt, 1},
    {"action_set_timeline_speed", ActionNotYetBuilt, 1},
    {"action_message", ActionNotYetBuilt, 1},
    {"action_show_info", ActionNotYetBuilt, 0},
    {"action_show_video", ActionNotYetBuilt, 3},
    {"action_splash_video", ActionNotYetBuilt, 2},
    {"action_splash_text", ActionNotYetBuilt, 1},
    {"action_splash_image", ActionNotYetBuilt, 1},
    {"action_splash_web", ActionNotYetBuilt, 2},
    {"action_splash_settings", ActionNotYetBuilt, 5},
    {"action_end_game", action_end_game, 0},
    {"action_restart_game", action_restart_game, 0},
    {"action_save_game", ActionNotYetBuilt, 1},
    {"action_load_game", action_load_game, 1},
    {"action_replace_sprite", ActionNotYetBuilt, 3},
    {"action_replace_sound", ActionNotYetBuilt, 2},
    {"action_replace_background", ActionNotYetBuilt, 2},
    {"action_if_empty", ActionNotYetBuilt, 3},
    {"action_if_collision", ActionNotYetBuilt, 3},
    {"action_if", action_if, 1},
    {"action_if_number", ActionNotYetBuilt, 3},
    {"action_if_object", ActionNotYetBuilt, 3},
    {"action_if_question", ActionNotYetBuilt, 1},
    {"action_if_dice", ActionNotYetBuilt, 1},
    {"action_if_mouse", ActionNotYetBuilt, 1},
    {"action_if_aligned", ActionNotYetBuilt, 2},
    {"action_execute_script", action_execute_script, 6},
    {"action_inherited", action_inherited, 0},
    {"action_if_variable", action_if_variable, 3},
    {"action_draw_variable", ActionNotYetBuilt, 3},
    {"action_set_score", ActionNotYetBuilt, 1},
    {"action_if_score", ActionNotYetBuilt, 2},
    {"action_draw_score", ActionNotYetBuilt, 3},
    {"action_highscore_show", ActionNotYetBuilt, 5},
    {"action_highscore_clear", ActionNotYetBuilt, 0},
    {"action_set_life", ActionNotYetBuilt, 1},
    {"action_if_life", ActionNotYetBuilt, 2},
    {"action_draw_life", ActionNotYetBuilt, 3},
    {"action_draw_life_images", ActionNotYetBuilt, 3},
    {"action_set_health", ActionNotYetBuilt, 1},
    {"action_if_health", ActionNotYetBuilt, 2},
    {"action_draw_health", ActionNotYetBuilt, 6},
    {"action_set_caption", ActionNotYetBuilt, 6},
    {"action_partsyst_create", ActionNotYetBuilt, 1},
    {"action_partsyst_destroy", ActionNotYetBuilt, 0},
    {"action_partsyst_clear", ActionNotYetBuilt, 0},
    {"action_parttype_create_old", ActionNotYetBuilt, 6},
    {"action_parttype_create", ActionNotYetBuilt, 6},
    {"action_parttype_color", ActionNotYetBuilt, 6},
    {"action_parttype_life", ActionNotYetBuilt, 3},
    {"action_parttype_speed", ActionNotYetBuilt, 6},
    {"action_parttype_gravity", ActionNotYetBuilt, 3},
    {"action_parttype_secondary", ActionNotYetBuilt, 5},
    {"action_partemit_create", ActionNotYetBuilt, 6},
    {"action_partemit_destroy", ActionNotYetBuilt, 1},
    {"action_partemit_burst", ActionNotYetBuilt, 3},
    {"action_partemit_stream", ActionNotYetBuilt, 3},
    {"action_cd_play", ActionNotYetBuilt, 2},
    {"action_cd_stop", ActionNotYetBuilt, 0},
    {"action_cd_pause", ActionNotYetBuilt, 0},
    {"action_cd_resume", ActionNotYetBuilt, 0},
    {"action_cd_present", ActionNotYetBuilt, 0},
    {"action_cd_playing", ActionNotYetBuilt, 0},
    {"action_set_cursor", ActionNotYetBuilt, 2},
    {"action_webpage", ActionNotYetBuilt, 1},
    {"action_draw_sprite", ActionNotYetBuilt, 4},
    {"action_draw_background", ActionNotYetBuilt, 4},
    {"action_draw_text", ActionNotYetBuilt, 3},
    {"action_draw_text_transformed", ActionNotYetBuilt, 6},
    {"action_draw_rectangle", ActionNotYetBuilt, 5},
    {"action_draw_gradient_hor", ActionNotYetBuilt, 6},
    {"action_draw_gradient_vert", ActionNotYetBuilt, 6},
    {"action_draw_ellipse", ActionNotYetBuilt, 5},
    {"action_draw_ellipse_gradient", ActionNotYetBuilt, 6},
    {"action_draw_line", ActionNotYetBuilt, 4},
    {"action_draw_arrow", ActionNotYetBuilt, 5},
    {"action_color", ActionNotYetBuilt, 1},
    {"action_font", ActionNotYetBuilt, 2},
    {"action_fullscreen", ActionNotYetBuilt, 1},
    {"action_snapshot", ActionNotYetBuilt, 1},
    {"action_effect", ActionNotYetBuilt, 6},
};

}  // namespace

void RegisterActionFunctions() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const RActionEntry& e : kActions) RegisterFunction(e.name, e.handler, e.argument_count);
}
