// The handlers behind the drag-and-drop actions, registered first of all
// built-ins (function ids 0 to 134).
#pragma once

#include "script/value.h"

void RegisterActionFunctions();

// Handlers shared between the action modules.
#define ACTION_HANDLER(name) bool name(CInstance* self, CInstance* other, int argc, RValue* args, RValue& result)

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
