// Room transitions: at a room change the old room is pictured into one
// drawing surface and the new room's first frame into another; the
// transition then plays over the transition steps, drawn by a built-in kind
// or by a user kind's script or extension function, and both surfaces go.
//
// The game loop calls BeginTransition when it leaves a room and
// PlayTransition after the new room has been drawn once (or DropTransition
// when it is not drawn). The surfaces exist only between BeginTransition
// and the end of PlayTransition; a surface that cannot be made turns the
// transition off (kind -1) and the room changes without animation.
#pragma once

#include <cstdint>
#include <string>

// User kinds: 1 <= kind < this.
constexpr int32_t kUserTransitionLimit = 1000000;

bool UserTransitionExists(int32_t kind);
// A built-in kind (1..21) or a defined user kind.
bool TransitionKindExists(int32_t kind);
// Registers a user kind drawn by the function id value (script 100000 + n,
// extension function 500000 + n; other ids draw nothing); a user kind with a
// built-in number replaces the built-in drawing. Nothing outside 1..999999.
void DefineTransition(int32_t kind, const std::string& name, int32_t value);
// Looks the name up among the functions; false (nothing defined) when none
// has it.
bool DefineTransitionByName(int32_t kind, const std::string& name);

// At the end of a room: pictures the old room and directs drawing into the
// picture of the new one. Always true.
bool BeginTransition(int32_t kind);
// When the new room changed the region's size: both pictures are brought to
// the new size (the old one stretched over it, the new one made anew before
// the new room draws into it). Nothing without a prepared transition.
void FitTransitionToRegion();
// At the start of the next room: plays the prepared transition over the
// steps (steps + 1 frames), or only presents the frame when there is none.
// The result is PresentFrame's when nothing plays, else false.
bool PlayTransition();
// Gives up a prepared transition that will not be played: drawing returns to
// the screen and both surfaces go.
void DropTransition();

void SetTransitionSteps(int32_t steps);  // below 1 counts as 1
int32_t GetTransitionSteps();

// Start-up state: kind 0, 80 steps, no user kinds, no surfaces.
void ResetRoomTransitions();
