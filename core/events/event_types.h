// The event types of objects and the event numbers within them that the
// runner itself fires. The values are those of the game data and of the
// `event_type` and `event_number` variables that scripts read, so they stay
// plain int32_t constants.
#pragma once

#include <cstdint>

// Event types: an object's events are kept per type (0 to kEventTypeCount - 1).
enum : int32_t {
  kEventTypeCreate = 0,
  kEventTypeDestroy = 1,
  kEventTypeAlarm = 2,
  kEventTypeStep = 3,
  kEventTypeCollision = 4,  // the number is the other object's index
  kEventTypeKeyboard = 5,   // the number is a key code
  kEventTypeMouse = 6,
  kEventTypeOther = 7,
  kEventTypeDraw = 8,
  kEventTypeKeyPress = 9,
  kEventTypeKeyRelease = 10,
  kEventTypeTrigger = 11,  // the number is the trigger's index
  kEventTypeCount = 12,
  // Not an object event: the type under which a time line's moments run and
  // compile, the number being the moment's step.
  kEventTypeMoment = 100000,
};

// Step events, and the moments of the step at which triggers are tested.
enum : int32_t {
  kStepNormal = 0,
  kStepBegin = 1,
  kStepEnd = 2,
};

// Keyboard, key press and key release events besides the key codes.
enum : int32_t {
  kKeyEventNoKey = 0,
  kKeyEventAnyKey = 1,
};

// Mouse events. The three buttons follow each other in the order left,
// right, middle; the joystick buttons 1 to 8 follow the first button number.
enum : int32_t {
  kMouseLeftButton = 0,
  kMouseNoButton = 3,
  kMouseLeftPress = 4,
  kMouseLeftRelease = 7,
  kMouseEnter = 10,
  kMouseLeave = 11,
  kMouseGlobalPress = 12,
  kMouseGlobalRelease = 13,
  kMouseJoystick1Left = 16,  // then right, up, down
  kMouseJoystick1Button1 = 21,
  kMouseJoystick2Left = 31,
  kMouseJoystick2Button1 = 36,
  kMouseGlobalLeftButton = 50,
  kMouseGlobalLeftPress = 53,
  kMouseGlobalLeftRelease = 56,
  kMouseWheelUp = 60,
  kMouseWheelDown = 61,
};

// Other events.
enum : int32_t {
  kOtherOutsideRoom = 0,
  kOtherBoundary = 1,
  kOtherGameStart = 2,
  kOtherGameEnd = 3,
  kOtherRoomStart = 4,
  kOtherRoomEnd = 5,
  kOtherNoMoreLives = 6,
  kOtherAnimationEnd = 7,
  kOtherEndOfPath = 8,
  kOtherNoMoreHealth = 9,
  kOtherUser0 = 10,  // user events 0 to 15
  kOtherCloseButton = 30,
  kOtherOutsideView = 40,   // plus the view's index
  kOtherViewBoundary = 50,  // plus the view's index
};
