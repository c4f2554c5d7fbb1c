// Reading events and their action lists (objects and time lines).
#pragma once

#include <string>

#include "tools/build_game/section_readers.h"

class CEvent;

// Appends the actions of a JSON array to the event. An action is a string
// (a piece of code) or an object with one of "code", "action" (a function
// called by name with "args"), "block", "repeat" or "variable".
void ReadActions(RReadContext& c, const RJson& value, const std::string& path, CEvent& event);
// Whether name is a constant of the language, of the game or of one of its
// extension packages.
bool IsConstantName(const RReadContext& c, const std::string& name);
// An event key "type" or "type:number"; a collision event may name its
// object and a trigger event its trigger.
void ReadEventKey(RReadContext& c, const std::string& key, const std::string& path, int32_t& type,
                  int32_t& number);
