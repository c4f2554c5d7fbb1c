// The process-wide game state that many parts of the runner share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRoom;

namespace RunGlobal {}

// Pending room change codes; a value of 0 or more is a room index.
constexpr int32_t kRoomChangeNone = -1;
// The special codes are all negative and distinct from kRoomChangeNone, so none can be read as a
// room index or as "no change".
constexpr int32_t kRoomChangeEnd = -100;
constexpr int32_t kRoomChangeRestart = -200;
constexpr int32_t kRoomChangeLoad = -300;
constexpr int32_t kRoomChangeAbort = -400;

extern bool game_running;
extern bool game_paused;
extern int32_t transition_kind;
extern int32_t score;
extern bool show_score;
extern bool score_requested;
extern std::string caption_score;
extern int32_t lives;
extern bool show_lives;
extern std::string caption_lives;
extern double health;
extern bool show_health;
extern std::string caption_health;
extern int32_t view_current;
extern bool secure_mode;
extern int32_t cursor_sprite;
extern int32_t cursor_image_counter;
extern bool automatic_draw;
extern int32_t LastInstanceId;
extern int32_t LastTileId;
extern int32_t game_id;
extern uint8_t game_guid[16];
extern std::string pending_load_file;
extern std::vector<CRoom*> live_rooms;
extern CRoom* current_room;
extern int32_t room;
// Holds kRoomChangeNone, one of the special codes above, or the index of a room to go to.
extern int32_t pending_room_change;
extern bool debug_mode;
extern int32_t event_object;
extern int32_t event_type;
extern int32_t event_number;
extern int32_t event_action;
extern int32_t fps;
