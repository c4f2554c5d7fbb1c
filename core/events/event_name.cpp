/*
 * Builds the display text of an event from its type and number, for run-time error messages.
 * EventName switches on the type and hands the number to a helper for keys, mouse, other and step
 * events, or to the object and trigger tables for collisions and triggers. Each helper tries a
 * fixed table or switch first, then computes names for numbered ranges, and falls back to
 * "<unknown>". The only state is static constant name tables.
 */
#include "core/events/event_name.h"

#include "core/events/event_types.h"
#include "core/resources/object_table.h"
#include "core/resources/trigger_table.h"

namespace {

// Fixed names for key codes outside the computed ranges of KeyName; nullptr sends KeyName on to
// those ranges.
const char* FixedKeyName(int32_t key) {
  switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: return nullptr;
  }
}

// The four direction names serve both joysticks and come back without a prefix, which
// MouseEventName adds; nullptr covers joystick buttons and unknown numbers.
const char* FixedMouseEventName(int32_t number) {
  static const char* const kFirst[] = {"Left Button",   "Right Button",   "Middle Button",   "No Button",
                                       "Left Pressed",  "Right Pressed",  "Middle Pressed",  "Left Released",
                                       "Right Released", "Middle Released", "Mouse Enter",   "Mouse Leave"};
  static const char* const kJoystick[] = {"Left", "Right", "Up", "Down"};
  static const char* const kGlobal[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
  if (number >= 0 && number <= 11) return kFirst[number];
  if (number >= 16 && number <= 19) return kJoystick[number - 16];
  // Joystick 2 directions reuse the same names from base 31, so 33 gives "Up".
  if (number >= 31 && number <= 34) return kJoystick[number - 31];
  if (number >= 50 && number <= 58) return kGlobal[number - 50];
  if (number == 60) return "Mouse Wheel Up";
  if (number == 61) return "Mouse Wheel Down";
  return nullptr;
}

}  // namespace

static std::string KeyName(int32_t key) {
  if (const char* fixed = FixedKeyName(key)) return fixed;
  // Digits 48 to 57 and capitals 65 to 90 are their own ASCII character, so 65 gives "A-key".
  if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) return std::string(1, static_cast<char>(key)) + "-key";
  // Keypad digits start at 96, so 100 gives "Keypad 4".
  if (key >= 96 && key <= 105) return "Keypad " + std::to_string(key - 96);
  // Function keys start at 112, so 112 gives "F1" and 123 gives "F12".
  if (key >= 112 && key <= 123) return "F" + std::to_string(key - 111);
  return "<unknown>";
}

static std::string MouseEventName(int32_t number) {
  const char* fixed = FixedMouseEventName(number);
  if (fixed == nullptr) {
    // Joystick buttons have no fixed text and are counted from 1: 23 gives "Joystick 1 Button 3"
    // and 36 gives "Joystick 2 Button 1".
    if (number >= 21 && number <= 28) return "Joystick 1 Button " + std::to_string(number - 20);
    if (number >= 36 && number <= 43) return "Joystick 2 Button " + std::to_string(number - 35);
    return "<unknown>";
  }
  std::string text = fixed;
  // A joystick direction arrives here bare and gets its joystick's prefix, so 17 becomes "Joystick
  // 1 Right".
  if (number >= 16 && number <= 19) return "Joystick 1 " + text;
  if (number >= 31 && number <= 34) return "Joystick 2 " + text;
  return text;
}

static std::string OtherEventName(int32_t number) {
  static const char* const kNamed[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                       "Room Start",   "Room End",           "No More Lives", "Animation End",
                                       "End Of Path",  "No More Health"};
  if (number >= 0 && number <= 9) return kNamed[number];
  // User events 0 to 15 sit at 10 to 25, so 12 gives "User Defined 2".
  if (number >= 10 && number <= 25) return "User Defined " + std::to_string(number - 10);
  if (number == 30) return "Close Button";
  // The view index is the number minus the base, so 43 gives "Outside View 3" and 51 below gives
  // "Boundary View 1".
  if (number >= 40 && number <= 47) return "Outside View " + std::to_string(number - 40);
  if (number >= 50 && number <= 57) return "Boundary View " + std::to_string(number - 50);
  return "<unknown>";
}

static std::string StepKindName(int32_t number) {
  switch (number) {
    case kStepNormal: return "";
    case kStepBegin: return "Begin";
    case kStepEnd: return "End";
    default: return "<unknown>";
  }
}

std::string EventName(int32_t event_type, int32_t event_number) {
  switch (event_type) {
    case kEventTypeCreate: return "Create Event";
    case kEventTypeDestroy: return "Destroy Event";
    case kEventTypeAlarm: return "Alarm Event for alarm " + std::to_string(event_number);
    case kEventTypeStep: return StepKindName(event_number) + " Step Event";
    // The collision number is the other object's index, shown by that object's name from the
    // object table.
    case kEventTypeCollision: return "Collision Event with object " + GetObjectName(event_number);
    case kEventTypeKeyboard: return "Keyboard Event for " + KeyName(event_number) + " Key";
    case kEventTypeMouse: return "Mouse Event for " + MouseEventName(event_number);
    case kEventTypeOther: return "Other Event: " + OtherEventName(event_number);
    case kEventTypeDraw: return "Draw Event";
    case kEventTypeKeyPress: return "Key Press Event for " + KeyName(event_number) + " Key";
    case kEventTypeKeyRelease: return "Key Release Event for " + KeyName(event_number) + " Key";
    case kEventTypeTrigger: return "Trigger Event: " + GetTriggerName(event_number);
    default: return "<Unknown Event>";
  }
}
