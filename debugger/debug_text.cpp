/*
 * Builds the debugger's text views from the running game's state. FormatDebugValue turns one value
 * into text, AppendValueLine puts a name and that text on a padded line, and
 * AppendBuiltinVariableLine reads a built-in variable through its getter first. The global and
 * local views print fixed groups of built-ins split by separator lines, then the user's variables.
 * InstancesText and InstanceUnderMouse walk g_loop.current_room in room order and skip null or
 * destroyed instances.
 */
#include "debugger/debug_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/loop/loop_state.h"
#include "core/resources/object_table.h"
#include "core/resources/sprite_table.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "core/loop/game_window.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/variables.h"

namespace {

// Below this a difference counts as none, so 2.9999999999999996 still counts as whole.
constexpr double kExactEnough = 1e-12;
constexpr size_t kValueColumn = 20;
const char kSeparatorLine[] = "________________________________\r\n";
const char kNoSuchInstance[] = "NO SUCH INSTANCE EXISTS";

// A real whose rounding is a whole number that an int64 holds.
bool IsWholeNumber(double x) {
  // 9.2e18 stays just under the int64 limit, so the later cast to int64_t keeps in range.
  return std::fabs(x) < 9.2e18 && std::fabs(x - std::nearbyint(x)) < kExactEnough;
}

// x rounded to 10 significant digits, then written with the decimals.
std::string FixedPoint(double x, int decimals) {
  char buffer[64];
  // "%.9e" keeps one digit before the point and nine after, ten significant digits in all; reading
  // it back yields the rounded real.
  std::snprintf(buffer, sizeof buffer, "%.9e", x);
  const double rounded = std::strtod(buffer, nullptr);
  // The second pass prints the rounded real: for 1/3, "3.333333333e-01" becomes 0.3333333333 and
  // prints with 10 decimals as "0.3333333333".
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
  return buffer;
}

void AppendLines(std::string& text, CInstance* instance, std::initializer_list<const char*> names) {
  for (const char* name : names) AppendBuiltinVariableLine(text, instance, name);
}

// The plain value of every variable of the list, by name.
void AppendVariableList(std::string& text, const CVariableList& list) {
  for (int32_t slot = 0; slot < list.count(); ++slot) {
    const RVariable& v = list.variable(slot);
    AppendValueLine(text, GetVariableName(v.id), v.value);
  }
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A null or destroyed instance is treated as absent by every view.
bool IsLive(const CInstance* inst) { return inst && !inst->marked_destroyed; }

}  // namespace

std::string FormatDebugValue(const RValue& value) {
  if (value.IsString()) return value.Str();
  const double x = value.real;
  if (IsWholeNumber(x)) return std::to_string(int64_t(std::nearbyint(x)));
  double scale = 1;
  // Scale grows 100, 10^4, 10^6, 10^8. For 0.125, 12.5 is not whole but 1250 is, so it prints
  // "0.1250"; for 0.5, 50 is whole on the first pass, so "0.50".
  for (int decimals = 2; decimals <= 8; decimals += 2) {
    scale *= 100;
    const double scaled = x * scale;
    if (std::fabs(scaled - std::nearbyint(scaled)) < kExactEnough) return FixedPoint(x, decimals);
  }
  // No scale made it whole, so ten significant digits are shown.
  return FixedPoint(x, 10);
}

void AppendValueLine(std::string& text, const std::string& name, const RValue& value) {
  std::string line = name + ":";
  // "x:" is padded to 20, so its value starts in the 21st column; a name of 19 or more characters
  // is not cut, and its value follows at once.
  if (line.size() < kValueColumn) line.resize(kValueColumn, ' ');
  line += FormatDebugValue(value);
  // Zero characters, as a string value may hold, are dropped so the line stays readable text.
  for (char c : line)
    if (c != '\0') text += c;
  text += "\r\n";
}

void AppendBuiltinVariableLine(std::string& text, CInstance* instance, const std::string& name) {
  RValue value(0.0);
  // An unknown name or a variable without a getter leaves the real 0 in place.
  const RBuiltinVariable* variable = GetBuiltinVariable(FindBuiltinVariable(name));
  if (variable && variable->getter) variable->getter(instance, 0, value);
  AppendValueLine(text, name, value);
}

std::string GlobalVariablesText() {
  // The getters of global variables still take an instance.
  CInstance temp(0, 0, 0, 0);
  std::string text;
  AppendLines(text, &temp,
              {"mouse_x", "mouse_y", "mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey",
               "keyboard_lastchar", "keyboard_string"});
  text += kSeparatorLine;
  AppendLines(text, &temp,
              {"score", "lives", "health", "room", "room_width", "room_height", "room_speed", "room_persistent",
               "cursor_sprite"});
  text += kSeparatorLine;
  AppendLines(text, &temp,
              {"working_directory", "temp_directory", "program_directory", "secure_mode", "error_occurred",
               "error_last"});
  text += kSeparatorLine;
  // The user's own globals come last, after the third separator.
  AppendVariableList(text, GlobalVariables());
  return text;
}

// The first live instance of the current room, in the room's order, whose id
// is id or whose object is named name exactly; null when none.
static CInstance* FindWatchedInstance(int32_t id, const std::string& name) {
  // Without a room no instance can match.
  const CRoom* room = g_loop.current_room;
  if (!room) return nullptr;
  for (int32_t i = 0; i < room->InstanceCount(); ++i) {
    CInstance* inst = room->GetInstance(i);
    // Either test can pick the instance, so the first instance in room order that meets either one
    // wins.
    if (IsLive(inst) && (inst->id == id || GetObjectName(inst->object_index) == name)) return inst;
  }
  return nullptr;
}

std::string LocalVariablesText(int32_t id, const std::string& name) {
  CInstance* inst = FindWatchedInstance(id, name);
  if (!inst) return kNoSuchInstance;
  std::string text;
  AppendLines(text, inst,
              {"x", "y", "direction", "speed", "hspeed", "vspeed", "friction", "gravity", "gravity_direction"});
  text += kSeparatorLine;
  AppendLines(text, inst,
              {"id", "object_index", "sprite_index", "image_index", "image_single", "image_speed", "image_xscale",
               "image_yscale", "mask_index", "solid", "visible", "persistent", "depth"});
  text += kSeparatorLine;
  AppendLines(text, inst, {"path_index", "path_position", "path_orientation", "path_scale"});
  text += kSeparatorLine;
  AppendVariableList(text, inst->variables);
  return text;
}

std::string InstancesText() {
  // The header and its 36-character underline are kept even when no room exists.
  std::string text = "   Id     Object Name    Sprite Name\r\n";
  text += std::string(36, '_') + "\r\n";
  const CRoom* room = g_loop.current_room;
  if (!room) return text;
  for (int32_t i = 0; i < room->InstanceCount(); ++i) {
    const CInstance* inst = room->GetInstance(i);
    if (!IsLive(inst)) continue;
    // "%6d %14s %14s": right-aligned, longer names are not cut.
    text += RightAligned(std::to_string(inst->id), 6) + " " + RightAligned(GetObjectName(inst->object_index), 14) +
            " " + RightAligned(GetSpriteName(inst->sprite_index), 14);
    text += "\r\n";
  }
  return text;
}

int32_t InstanceUnderMouse() {
  const CRoom* room = g_loop.current_room;
  if (!room) return -1;
  const double mx = GetRoomMouseX(), my = GetRoomMouseY();
  int32_t found = -1;
  for (int32_t i = 0; i < room->InstanceCount(); ++i) {
    const CInstance* inst = room->GetInstance(i);
    // A later hit overwrites an earlier one, so the last matching instance in room order is
    // returned.
    if (IsLive(inst) && inst->CollidesWithPoint(true, mx, my)) found = inst->id;
  }
  return found;
}
