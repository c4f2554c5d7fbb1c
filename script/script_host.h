// The host: everything the language needs from the program that embeds it,
// as one table of entries the game installs at start-up (SetScriptHost).
// The language knows instances only as opaque CInstance pointers (with the
// record of script/script_instance.h), and knows nothing of rooms,
// resources, events or windows; it asks the host. Until a host is
// installed a "no game" host answers: an empty room, no resources, no
// extension functions.
#pragma once

#include <cstdint>
#include <string>

#include "script/error_report.h"

class CInstance;
struct RValue;

// Where a run-time error happened, for the heading of its message.
struct RErrorPlace {
  int64_t action_number = 0;  // 1-based position of the action in its list
  bool time_line = false;     // a time line moment rather than an object event
  int32_t time_step = 0;      // the moment's step (time lines only)
  std::string event_name;     // the event's name (object events only)
  std::string owner_name;     // the object's or the time line's name
};

struct RScriptHost {
  // The live room's instances in creation order (all, instance ids); null
  // outside 0 <= i < count.
  int32_t (*instance_count)();
  CInstance* (*instance_at)(int32_t i);
  // The first instance of the room with the id, or null.
  CInstance* (*find_instance)(int32_t id);
  // The instance that alone holds the id with its position among those of
  // instance_at, or null when none does; when several do, null with shared
  // set (the caller then walks the list).
  CInstance* (*find_sole_instance)(int32_t id, int32_t& position, bool& shared);
  // The room's instances of an object and its descendants (object targets,
  // with); destroyed ones included until they leave the room.
  int32_t (*object_instance_count)(int32_t object);
  CInstance* (*object_instance_at)(int32_t object, int32_t i);
  // A fresh instance outside any room for evaluating constant values, and
  // its disposal.
  CInstance* (*create_scratch_instance)();
  void (*destroy_scratch_instance)(CInstance* instance);
  // The index of the resource a name denotes at compile time, or -1; the
  // resource kinds take precedence in the game's own order.
  int32_t (*find_resource)(const std::string& name);
  // Extension functions: index by name (-1 when none), argument count
  // (-1 any, -100 no such function), and the call (false when it failed).
  int32_t (*find_extension_function)(const std::string& name);
  int32_t (*extension_argument_count)(int32_t index);
  bool (*call_extension_function)(int32_t index, CInstance* self, CInstance* other, int32_t argc,
                                  RValue* args, RValue& result);
  // Whether reading a variable never set gives 0 instead of an error.
  bool (*uninitialised_variables_are_zero)();
  // Where the code running now comes from, for run-time error messages.
  RErrorPlace (*error_place)();
  // Called after the reporter handled an error: the game drops pending input
  // and, for a fatal one, winds down.
  void (*error_handled)(bool fatal);
  // A plain blocking message to the player.
  void (*show_message)(const std::string& text);
};

// Installs the host (every entry set); the language keeps a copy.
void SetScriptHost(const RScriptHost& host);
// The host in force; the "no game" host until one is installed. Read
// straight from the table, since `with` loops and targets ask it often.
extern RScriptHost g_installed_script_host;
inline const RScriptHost& ScriptHost() { return g_installed_script_host; }
