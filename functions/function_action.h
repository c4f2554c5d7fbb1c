// The handlers behind the drag-and-drop actions, registered first of all
// built-ins (function ids 0 to 134).
#pragma once

#include <span>

#include "script/value.h"

void RegisterActionFunctions();

// An action as authors use it: its name, handler and argument count as
// registered, and what each argument is. arguments holds one item per
// argument, "; " between them, each "label" (a number) or "label:type"
// followed by an optional " (note)"; the types are text, value (a number or
// a text), colour, choice (the note lists the numbers) and the resource kinds
// sprite, sound, background, path, script, font, timeline, object and room.
// Null for the actions that do nothing and read no argument. relative says
// what the relative choice adds to (empty: it is not read); question marks
// the actions that answer true or false.
struct RActionRow {
  const char* name;
  TFunctionHandler handler;
  int32_t argument_count;
  const char* arguments;
  const char* relative;
  bool question;
};
// Every action in registration order (function ids 0 to 134).
std::span<const RActionRow> ActionRows();

// Handlers shared between the action modules.
#define ACTION_HANDLER(name) bool name(CInstance* self, CInstance* other, int argc, RValue* args, RValue& result)

// What a relative action adds to an x or y argument: self's position while
// the running action is relative, else 0.
double RelativeX(const CInstance* self);
double RelativeY(const CInstance* self);

// Motion actions.
ACTION_HANDLER(action_move);
ACTION_HANDLER(action_set_motion);
ACTION_HANDLER(action_set_hspeed);
ACTION_HANDLER(action_set_vspeed);
ACTION_HANDLER(action_set_gravity);
ACTION_HANDLER(action_set_friction);
ACTION_HANDLER(action_move_point);
ACTION_HANDLER(action_move_to);
ACTION_HANDLER(action_move_start);
ACTION_HANDLER(action_move_random);
ACTION_HANDLER(action_snap);
ACTION_HANDLER(action_wrap);
ACTION_HANDLER(action_reverse_xdir);
ACTION_HANDLER(action_reverse_ydir);
ACTION_HANDLER(action_move_contact);
ACTION_HANDLER(action_bounce);
ACTION_HANDLER(action_path);
ACTION_HANDLER(action_path_end);
ACTION_HANDLER(action_path_position);
ACTION_HANDLER(action_path_speed);
ACTION_HANDLER(action_linear_step);
ACTION_HANDLER(action_potential_step);

// Room, alarm, game-flow, question and script actions.
ACTION_HANDLER(action_another_room);
ACTION_HANDLER(action_current_room);
ACTION_HANDLER(action_previous_room);
ACTION_HANDLER(action_next_room);
ACTION_HANDLER(action_if_previous_room);
ACTION_HANDLER(action_if_next_room);
ACTION_HANDLER(action_set_alarm);
ACTION_HANDLER(action_end_game);
ACTION_HANDLER(action_restart_game);
ACTION_HANDLER(action_save_game);
ACTION_HANDLER(action_load_game);
ACTION_HANDLER(action_if);
ACTION_HANDLER(action_execute_script);
ACTION_HANDLER(action_inherited);
ACTION_HANDLER(action_if_variable);

// Particle actions: one particle system with 16 type and 16 emitter slots.
ACTION_HANDLER(action_partsyst_create);
ACTION_HANDLER(action_partsyst_destroy);
ACTION_HANDLER(action_partsyst_clear);
ACTION_HANDLER(action_parttype_create_old);
ACTION_HANDLER(action_parttype_create);
ACTION_HANDLER(action_parttype_color);
ACTION_HANDLER(action_parttype_life);
ACTION_HANDLER(action_parttype_speed);
ACTION_HANDLER(action_parttype_gravity);
ACTION_HANDLER(action_parttype_secondary);
ACTION_HANDLER(action_partemit_create);
ACTION_HANDLER(action_partemit_destroy);
ACTION_HANDLER(action_partemit_burst);
ACTION_HANDLER(action_partemit_stream);
ACTION_HANDLER(action_effect);
// Instance, sprite and sound actions.
ACTION_HANDLER(action_create_object);
ACTION_HANDLER(action_create_object_motion);
ACTION_HANDLER(action_create_object_random);
ACTION_HANDLER(action_change_object);
ACTION_HANDLER(action_kill_object);
ACTION_HANDLER(action_kill_position);
ACTION_HANDLER(action_set_sprite);
ACTION_HANDLER(action_sprite_set);
ACTION_HANDLER(action_sprite_transform);
ACTION_HANDLER(action_sprite_color);
ACTION_HANDLER(action_sound);
ACTION_HANDLER(action_end_sound);
ACTION_HANDLER(action_if_sound);

// Timing, time-line and resource-replacement actions.
ACTION_HANDLER(action_sleep);
ACTION_HANDLER(action_set_timeline);
ACTION_HANDLER(action_timeline_set);
ACTION_HANDLER(action_timeline_start);
ACTION_HANDLER(action_timeline_pause);
ACTION_HANDLER(action_timeline_stop);
ACTION_HANDLER(action_set_timeline_position);
ACTION_HANDLER(action_set_timeline_speed);
ACTION_HANDLER(action_replace_sprite);
ACTION_HANDLER(action_replace_sound);
ACTION_HANDLER(action_replace_background);

// Message and question actions, shown in the message dialog.
ACTION_HANDLER(action_message);
ACTION_HANDLER(action_if_question);

// Question, score, lives, health and caption actions.
ACTION_HANDLER(action_if_empty);
ACTION_HANDLER(action_if_collision);
ACTION_HANDLER(action_if_number);
ACTION_HANDLER(action_if_object);
ACTION_HANDLER(action_if_dice);
ACTION_HANDLER(action_if_mouse);
ACTION_HANDLER(action_if_aligned);
ACTION_HANDLER(action_set_score);
ACTION_HANDLER(action_if_score);
ACTION_HANDLER(action_set_life);
ACTION_HANDLER(action_if_life);
ACTION_HANDLER(action_set_health);
ACTION_HANDLER(action_if_health);
ACTION_HANDLER(action_set_caption);
ACTION_HANDLER(action_highscore_show);
ACTION_HANDLER(action_highscore_clear);

// Drawing actions.
ACTION_HANDLER(action_draw_sprite);
ACTION_HANDLER(action_draw_background);
ACTION_HANDLER(action_draw_text);
ACTION_HANDLER(action_draw_text_transformed);
ACTION_HANDLER(action_draw_rectangle);
ACTION_HANDLER(action_draw_gradient_hor);
ACTION_HANDLER(action_draw_gradient_vert);
ACTION_HANDLER(action_draw_ellipse);
ACTION_HANDLER(action_draw_ellipse_gradient);
ACTION_HANDLER(action_draw_line);
ACTION_HANDLER(action_draw_arrow);
ACTION_HANDLER(action_color);
ACTION_HANDLER(action_font);
ACTION_HANDLER(action_draw_variable);
ACTION_HANDLER(action_draw_score);
ACTION_HANDLER(action_draw_life);
ACTION_HANDLER(action_draw_life_images);
ACTION_HANDLER(action_draw_health);

// CD, cursor, web page, full-screen and screen-shot actions.
ACTION_HANDLER(action_cd_play);
ACTION_HANDLER(action_cd_stop);
ACTION_HANDLER(action_cd_pause);
ACTION_HANDLER(action_cd_resume);
ACTION_HANDLER(action_cd_present);
ACTION_HANDLER(action_cd_playing);
ACTION_HANDLER(action_set_cursor);
ACTION_HANDLER(action_webpage);
ACTION_HANDLER(action_show_info);
ACTION_HANDLER(action_splash_web);
ACTION_HANDLER(action_show_video);
ACTION_HANDLER(action_splash_video);
ACTION_HANDLER(action_splash_text);
ACTION_HANDLER(action_splash_image);
ACTION_HANDLER(action_splash_settings);
ACTION_HANDLER(action_fullscreen);
ACTION_HANDLER(action_snapshot);
