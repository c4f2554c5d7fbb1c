// Drawing of the current room: views that follow instances, each visible
// view (or the whole room) with its background layers, the tiles and
// instances merged by depth, the foreground layers and the cursor
// sprite; the window caption; and the size of the drawing region when a room
// starts.
#pragma once

#include <cstdint>
#include <string>

class CInstance;
class CRoom;

// Moves the visible views after the instances they follow and refreshes the
// view mappings of the game window.
void ViewFollow();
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
