// The game as the language's host: every entry answers from the game's own
// state (the current room's list, the resource tables, the event globals,
// the settings record).
#include "core/variables/script_host.h"

#include <cstdlib>

#include "core/resources/background_table.h"
#include "core/events/event_name.h"
#include "core/resources/extension_table.h"
#include "core/resources/font_table.h"
#include "core/loading/game_settings.h"
#include "core/events/event_context.h"
#include "core/loop/run_state.h"
#include "core/loop/input_state.h"
#include "core/world/instance.h"
#include "core/loading/application.h"
#include "platform/desktop/message_box.h"
#include "core/resources/object_table.h"
#include "core/resources/path_table.h"
#include "core/world/room_instances.h"
#include "core/resources/room_table.h"
#include "core/resources/sound_table.h"
#include "core/resources/sprite_table.h"
#include "core/resources/timeline_table.h"
#include "core/resources/trigger_table.h"
#include "script/script_table.h"

namespace {

// The event type under which time line moments run.
constexpr int32_t kTimeLineMomentEvent = 100000;

// Each of these forwards to CurrentRoomInstances() at call time, so the answers follow the room
// that is current when the language asks, not the one current at install.
int32_t InstanceCount() { return CurrentRoomInstances().Count(); }
CInstance* InstanceAt(int32_t i) { return CurrentRoomInstances().Get(i); }
CInstance* FindInstance(int32_t id) { return CurrentRoomInstances().FindById(id); }
// position and shared are out-parameters filled by FindSoleById.
CInstance* FindSoleInstance(int32_t id, int32_t& position, bool& shared) {
  return CurrentRoomInstances().FindSoleById(id, position, shared);
}
int32_t ObjectInstanceCount(int32_t object) { return CurrentRoomInstances().CountObjectInstances(object); }
CInstance* ObjectInstanceAt(int32_t object, int32_t i) { return CurrentRoomInstances().GetObjectInstance(object, i); }

// The scratch instance is allocated with new at id 0 and origin 0,0, and it is not added to the
// room list. Each one must come back through DestroyScratchInstance, which deletes it.
CInstance* CreateScratchInstance() { return new CInstance(0, 0.0, 0.0, 0); }
void DestroyScratchInstance(CInstance* instance) { delete instance; }

// The resource tables in the order their names take precedence.
int32_t FindResource(const std::string& name) {
  using Lookup = int32_t (*)(const std::string&);
  // Built on the first call. Earlier tables win, so a name that is both an object and a sprite
  // gives the object's index, and the caller gets only the index, not which table matched.
  static const Lookup kLookups[] = {
      FindObjectByName, FindSpriteByName,   FindSoundByName, FindBackgroundByName, FindPathByName,
      FindFont,         FindTimeLineByName, FindScript,      FindRoomByName,       FindTriggerByConstant,
  };
  for (Lookup lookup : kLookups) {
    int32_t index = lookup(name);
    if (index >= 0) return index;
  }
  // Any non-negative index ends the search; -1 means no table knows the name.
  return -1;
}

bool UninitialisedAreZero() { return g_settings.uninitialised_zero; }

RErrorPlace CurrentErrorPlace() {
  RErrorPlace place;
  // The zero-based action index is widened to 64 bits, then 1 is added, so action 0 is reported as
  // action 1.
  place.action_number = static_cast<int64_t>(g_event.action) + 1;
  // Time line moments carry the step in number and the time line in object; any other event is
  // named from type and number, with object naming the object.
  if (g_event.type == kTimeLineMomentEvent) {
    place.time_line = true;
    place.time_step = g_event.number;
    place.owner_name = GetTimeLineName(g_event.object);
  } else {
    place.event_name = EventName(g_event.type, g_event.number);
    place.owner_name = GetObjectName(g_event.object);
  }
  return place;
}

}  // namespace

RErrorSettings GameErrorSettings() {
  // The three flags are copied from the settings on every call, so a change to the settings shows
  // on the next call.
  RErrorSettings e;
  e.show_error_messages = g_settings.show_errors;
  e.write_error_log = g_settings.write_error_log;
  e.abort_on_all_errors = g_settings.abort_on_errors;
  return e;
}

namespace {

void AfterError(bool fatal) {
  // Input is cleared after every error, fatal or not.
  ClearInput();
  if (!fatal) return;
  // Only a fatal error marks the room change as an abort and terminates with the exit code already
  // set.
  g_run.pending_room_change = kRoomChangeAbort;
  // The step loop stops at its next check; the application then winds down.
  g_application.Terminate(g_application.exit_code);
}

}  // namespace

// The host table of the game.
static RScriptHost GameScriptHost() {
  return RScriptHost{
      .instance_count = InstanceCount,
      .instance_at = InstanceAt,
      .find_instance = FindInstance,
      .find_sole_instance = FindSoleInstance,
      .object_instance_count = ObjectInstanceCount,
      .object_instance_at = ObjectInstanceAt,
      .create_scratch_instance = CreateScratchInstance,
      .destroy_scratch_instance = DestroyScratchInstance,
      .find_resource = FindResource,
      .find_extension_function = FindExtensionFunctionId,
      .extension_argument_count = GetExtensionFunctionArgCount,
      .call_extension_function = CallExtensionFunction,
      .uninitialised_variables_are_zero = UninitialisedAreZero,
      .error_place = CurrentErrorPlace,
      .error_handled = AfterError,
      .show_message = ShowMessage,
  };
}

void InstallGameScriptHost() {
  // The language reaches an instance's record at the instance's own address.
  CInstance probe(0, 0.0, 0.0, 0);
  // The CInstance address is compared with the address of its CScriptInstance base. If the base
  // sits at an offset, the process aborts before any host is installed.
  if (static_cast<void*>(static_cast<CScriptInstance*>(&probe)) != static_cast<void*>(&probe)) std::abort();
  // The host table is installed only after the layout check has passed.
  SetScriptHost(GameScriptHost());
}
