// Drawing of the current room: views that follow instances, each visible
// view (or the whole room) with its background layers, the tiles, instances
// and particle systems merged by depth, the foreground layers and the cursor
// sprite; the window caption; and the size of the drawing region when a room
// starts.
#pragma once

#include <cstdint>
#include <string>

class CInstance;
class CRoom;

// What the room drawing takes from the parts that run the game. A hook left
// empty falls back to the behaviour noted beside it.
struct RRoomDrawHooks {
  // Runs the instance's draw event (type 8, number 0, the instance as self and
  // other). Empty: an instance whose object has a draw event draws nothing.
  void (*perform_draw_event)(CInstance& inst) = nullptr;
  // The highest depth of an automatically drawn particle system below
  // `above` (pass +infinity for the highest of all); -1000000000 for none.
  // Empty: there are no particle systems.
  double (*particle_depth_below)(double above) = nullptr;
  // Draws every automatically drawn system at this depth (within 0.01).
  void (*draw_particles_at_depth)(double depth) = nullptr;
};
void SetRoomDrawHooks(const RRoomDrawHooks& hooks);
const RRoomDrawHooks& GetRoomDrawHooks();

// Moves the visible views after the instances they follow and refreshes the
// view mappings of the game window.
void ViewFollow();
// Draws one region of the room (room coordinates) into the current viewport.
void DrawViewRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Sizes the drawing region (and the window) for the current room.
void UpdateWindowSize();
// Draws the whole frame into the back buffer (presenting is the caller's).
void ScreenRedraw();

// An instance as the room draws it: its draw event when its object or an
// ancestor has one, else DrawInstanceDefault.
void DrawInstance(CInstance& inst);
// The instance's sprite at floor(image_index) at its position, with its
// scales, angle, blend and alpha; nothing without an existing sprite.
void DrawInstanceDefault(const CInstance& inst);
// The caption the window shows for a room: its caption with the score, lives
// and health as the game asks for them.
std::string MakeRoomCaption(const CRoom& room);
