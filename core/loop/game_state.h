// The process-wide game state that many parts of the runner share, kept in
// one record so that a reset can give a fresh start in one assignment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRoom;

namespace RunGlobal {}

// Pending room change codes; a value of 0 or more is a room index.
constexpr int32_t kRoomChangeNone = -1;
constexpr int32_t kRoomChangeEnd = -100;
constexpr int32_t kRoomChangeRestart = -200;
constexpr int32_t kRoomChangeLoad = -300;
constexpr int32_t kRoomChangeAbort = -400;

// The values as they stand at process start. Plain fields of one global, so
// a read costs what a read of a loose global costs.
struct RGameState {
  bool game_running = false;
  bool game_paused = false;
  int32_t transition_kind = 0;
  int32_t score = 0;
  bool show_score = true;
  bool score_requested = false;
  std::string caption_score = "Score: ";
  int32_t lives = -1;
  bool show_lives = false;
  std::string caption_lives = "Lives: ";
  double health = 100;
  bool show_health = false;
  std::string caption_health = "Health: ";
  int32_t view_current = 0;
  bool secure_mode = false;
  int32_t cursor_sprite = -1;
  int32_t cursor_image_counter = 0;
  bool automatic_draw = true;
  int32_t LastInstanceId = 100000;
  int32_t LastTileId = 10000000;
  int32_t game_id = 0;
  uint8_t game_guid[16] = {};
  std::string pending_load_file;
  // Rooms visited so far, by room index; the game loop owns them.
  std::vector<CRoom*> live_rooms;
  CRoom* current_room = nullptr;
  int32_t room = 0;
  int32_t pending_room_change = kRoomChangeNone;
  bool debug_mode = false;
  int32_t event_object = -1;
  int32_t event_type = -1;
  int32_t event_number = -1;
  int32_t event_action = -1;
  int32_t fps = 0;
  // The relative choice of the action running now, read by the action
  // handlers and the built-in variable of the same name. Function actions
  // set it and leave it; code actions set it and restore it.
  bool argument_relative = false;
  // The code texts of the action libraries, run at every game start; loaded
  // with the game.
  std::vector<std::string> library_init_code;
  // Whether code taken out of the resources waits to be freed (read inline
  // by every outermost action list; see core/events/retired_code.h).
  bool retired_code_held = false;
  // The font text is drawn with (-1: the default font).
  int32_t draw_font = -1;
};

extern RGameState GameState;

// Keeps the event context (object, type, number) of its creation and puts it
// back when it goes, so that work which sets the context for its own errors
// (a pass, a compile) leaves no stale event for errors raised after it.
// KeepCurrent leaves the context as it then is (a failed compile keeps the
// place of its error).
struct REventContextKeeper {
  int32_t object = GameState.event_object, type = GameState.event_type, number = GameState.event_number;
  bool restore = true;
  REventContextKeeper() = default;
  REventContextKeeper(const REventContextKeeper&) = delete;
  REventContextKeeper& operator=(const REventContextKeeper&) = delete;
  void KeepCurrent() { restore = false; }
  ~REventContextKeeper() {
    if (!restore) return;
    GameState.event_object = object;
    GameState.event_type = type;
    GameState.event_number = number;
  }
};

// Gives every value its start-up value. The live rooms are not freed here:
// their owner, the game loop, frees them first (ResetCoreState does both).
void ResetGameState();

// The start-up state of the whole game layer: ends a game left running
// (its live rooms, carried instances and step counters), then resets the
// game state, the input state and the other run-time values of the game
// layer. Test fixtures call it so no test sees what an earlier one left.
// Resource tables and registries are filled by loading a game or at
// start-up; they are not run-time state and are left alone.
void ResetCoreState();
