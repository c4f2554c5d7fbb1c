// The game's run as a whole: whether it runs or stands paused, the pending
// room change, the game's identity and mode (id, guid, secure and debug
// mode), the ids the next instance and tile take, the cursor, automatic
// drawing, the transition of the next room change, the view being drawn,
// the steps per second, the saved game a load waits for and the library
// initialisation code. The live rooms (core/loop/loop_state.h), the score
// (core/loop/score_state.h) and the event context
// (core/events/event_context.h) have records of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pending room change codes; a value of 0 or more is a room index.
constexpr int32_t kRoomChangeNone = -1;
constexpr int32_t kRoomChangeEnd = -100;
constexpr int32_t kRoomChangeRestart = -200;
constexpr int32_t kRoomChangeLoad = -300;
constexpr int32_t kRoomChangeAbort = -400;

// The values as they stand at process start. Plain fields of one global, so
// a read costs what a read of a loose global costs.
struct RunState {
  bool game_running = false;
  bool game_paused = false;
  // None, a room index or one of the codes above; built-ins and actions set
  // it, the game loop carries it out between steps.
  int32_t pending_room_change = kRoomChangeNone;
  int32_t transition_kind = 0;
  int32_t view_current = 0;
  bool secure_mode = false;
  int32_t cursor_sprite = -1;
  int32_t cursor_image_counter = 0;
  bool automatic_draw = true;
  int32_t LastInstanceId = 100000;
  int32_t LastTileId = 10000000;
  int32_t game_id = 0;
  uint8_t game_guid[16] = {};
  bool debug_mode = false;
  int32_t fps = 0;
  std::string pending_load_file;
  // The code texts of the action libraries, run at every game start; loaded
  // with the game.
  std::vector<std::string> library_init_code;
};

extern RunState g_run;

// Gives every value its start-up value.
void ResetRunState();
