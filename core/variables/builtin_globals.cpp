// The accessors of the global built-in variables. They ignore the instance
// the store hands them and read or write the game's state records, the
// script arguments, the current room, the input state, the clock and the error
// reporter. Indexed ones fold bad indices to entry 0 (instance_id: -4).
#include <cstdint>
#include <ctime>
#include <string>
#include <type_traits>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/loop/input_state.h"
#include "core/world/room.h"
#include "core/world/room_instances.h"
#include "core/resources/room_table.h"
#include "core/loop/room_transition.h"
#include "core/world/instance_commands.h"
#include "core/loop/loop_state.h"
#include "core/loop/score_state.h"
#include "core/events/event_context.h"
#include "core/loop/run_state.h"
#include "core/loading/temp_folder.h"
#include "core/world/instance.h"
#include "core/loop/game_window.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "platform/time/mono_clock.h"
#include "platform/files/self_exe.h"
#include "script/error_report.h"
#include "core/events/action_executor.h"
#include "core/variables/builtin_variables.h"
#include "core/variables/builtin_value.h"
#include "script/variables.h"

using builtin_value::IndexOrZero;
using builtin_value::PutBool;
using builtin_value::PutReal;
using builtin_value::RoundBool;

namespace {

// The number the read-only vantrel_version variable reports.
constexpr int32_t kRunnerVersion = 800;
// What instance_id reads for an index that names no instance of the current room.
constexpr int32_t kNoInstance = -4;

// ---- plain values of the state records --------------------------------------

// Fields of the state records (run state, score, loop, event context),
// named by the record and a member pointer (a pointer to a member of a
// global is no template argument for every compiler).
template <auto& R>
using RecordOf = std::remove_reference_t<decltype(R)>;

// One instantiation serves exactly one variable, because R and F are fixed by its table entry:
// GetInt<g_score, &ScoreState::score> serves score.
template <auto& R, int32_t RecordOf<R>::*F>
bool GetInt(CInstance*, int32_t, RValue& out) {
  PutReal(out, R.*F);
  return true;
}

// The real is rounded through RoundToLow32 and stored with no range check, so score,
// transition_kind and cursor_sprite take any value given.
template <auto& R, int32_t RecordOf<R>::*F>
bool SetInt(CInstance*, int32_t, const RValue& value) {
  R.*F = RoundToLow32(value.real);
  return true;
}

template <auto& R, bool RecordOf<R>::*F>
bool GetBool(CInstance*, int32_t, RValue& out) {
  PutBool(out, R.*F);
  return true;
}

// Boolean fields are written through RoundBool, the same rule the room, layer and view Boolean
// setters use.
template <auto& R, bool RecordOf<R>::*F>
bool SetBool(CInstance*, int32_t, const RValue& value) {
  R.*F = RoundBool(value.real);
  return true;
}

template <auto& R, std::string RecordOf<R>::*F>
bool GetText(CInstance*, int32_t, RValue& out) {
  out.SetString(R.*F);
  return true;
}

template <auto& R, std::string RecordOf<R>::*F>
bool SetText(CInstance*, int32_t, const RValue& value) {
  // The caption field is replaced by value.Str() as it stands, with no check made here.
  R.*F = value.Str();
  return true;
}

// ---- arguments ----------------------------------------------------------------

bool GetArgumentRelative(CInstance*, int32_t, RValue& out) {
  // Read-only, since its table entry has no setter: scripts see the flag the event context holds
  // for the running action.
  PutBool(out, g_event.argument_relative);
  return true;
}

// argument[i] and argumentN share g_script.arguments, so argument[3] and argument3 read the same
// slot.
bool GetArgument(CInstance*, int32_t index, RValue& out) {
  CopyValue(out, g_script.arguments[IndexOrZero(index, kScriptArgumentCount)]);
  return true;
}

bool SetArgument(CInstance*, int32_t index, const RValue& value) {
  CopyValue(g_script.arguments[IndexOrZero(index, kScriptArgumentCount)], value);
  return true;
}

// N is fixed per entry by the ARGUMENT macro, from 0 to 15, so no index check is needed here.
template <int N>
bool GetArgumentN(CInstance*, int32_t, RValue& out) {
  CopyValue(out, g_script.arguments[N]);
  return true;
}

template <int N>
bool SetArgumentN(CInstance*, int32_t, const RValue& value) {
  CopyValue(g_script.arguments[N], value);
  return true;
}

// ---- room and room changes -------------------------------------------------------

bool SetRoom(CInstance*, int32_t, const RValue& value) {
  // The room variable reads g_loop.room, which this setter does not write itself: GotoRoom is
  // handed the rounded index and the current transition_kind, so a kind set earlier applies to
  // this change.
  GotoRoom(RoundToLow32(value.real), g_run.transition_kind);
  return true;
}

// room_first and room_last answer what the room table gives and have no setter.
bool GetRoomFirst(CInstance*, int32_t, RValue& out) {
  PutReal(out, GetFirstRoom());
  return true;
}

bool GetRoomLast(CInstance*, int32_t, RValue& out) {
  PutReal(out, GetLastRoom());
  return true;
}

bool GetTransitionStepsVariable(CInstance*, int32_t, RValue& out) {
  PutReal(out, GetTransitionSteps());
  return true;
}

// transition_steps has no field of its own here; SetTransitionSteps holds it and is given the
// rounded value.
bool SetTransitionStepsVariable(CInstance*, int32_t, const RValue& value) {
  SetTransitionSteps(RoundToLow32(value.real));
  return true;
}

// Fields of the current room; between rooms there is none, and reads give 0.
template <int32_t CRoom::*F>
bool GetRoomInt(CInstance*, int32_t, RValue& out) {
  // One instantiation per field: GetRoomInt<&CRoom::speed> serves room_speed, and the same
  // template serves room_width and room_height, which have no setter.
  PutReal(out, g_loop.current_room ? g_loop.current_room->*F : 0);
  return true;
}

template <int32_t CRoom::*F>
bool SetRoomInt(CInstance*, int32_t, const RValue& value) {
  // With no current room the assignment is dropped, not kept for the next room.
  if (g_loop.current_room) g_loop.current_room->*F = RoundToLow32(value.real);
  return true;
}

template <bool CRoom::*F>
bool GetRoomBool(CInstance*, int32_t, RValue& out) {
  // The && makes a missing room read as false before any member is touched.
  PutBool(out, g_loop.current_room && g_loop.current_room->*F);
  return true;
}

template <bool CRoom::*F>
bool SetRoomBool(CInstance*, int32_t, const RValue& value) {
  if (g_loop.current_room) g_loop.current_room->*F = RoundBool(value.real);
  return true;
}

bool GetRoomCaption(CInstance*, int32_t, RValue& out) {
  // The empty string stands for the caption when no room is current.
  out.SetString(g_loop.current_room ? g_loop.current_room->caption : std::string());
  return true;
}

bool SetRoomCaption(CInstance*, int32_t, const RValue& value) {
  if (g_loop.current_room) g_loop.current_room->caption = value.Str();
  return true;
}

bool SetRoomSpeed(CInstance*, int32_t, const RValue& value) {
  // The speed is rounded first, so the test applies to the integer the room would hold.
  const int32_t speed = RoundToLow32(value.real);
  if (speed <= 0) {
    // Reported with its event and the assignment's place in the code.
    ShowRuntimeError("Trying to set the room speed to a value <= 0.", false);
    // The room keeps its old speed, and true is still returned after the report.
    return true;
  }
  if (g_loop.current_room) g_loop.current_room->speed = speed;
  return true;
}

// ---- score, lives and health ---------------------------------------------------

bool SetLives(CInstance*, int32_t, const RValue& value) {
  // The event fires only when lives cross from above 0 to 0 or below: 1 set to 0 fires it, 0 set
  // to -1 does not, and 3 set to 0, then 2, then 0 fires it twice.
  const int32_t before = g_score.lives;
  g_score.lives = RoundToLow32(value.real);
  // The new value is stored before the event runs, so that event's actions read the new lives.
  if (before > 0 && g_score.lives <= 0) PerformEventForAll(kEventTypeOther, kOtherNoMoreLives);
  return true;
}

bool GetHealth(CInstance*, int32_t, RValue& out) {
  PutReal(out, g_score.health);
  return true;
}

bool SetHealth(CInstance*, int32_t, const RValue& value) {
  // Health is kept as an unrounded real, so going from 0.5 to -0.1 crosses the line and fires
  // no-more-health, while 0 to -5 does not.
  const double before = g_score.health;
  g_score.health = value.real;
  if (before > 0 && g_score.health <= 0) PerformEventForAll(kEventTypeOther, kOtherNoMoreHealth);
  return true;
}

// Once show_score has been assigned, the caption shows the score even at 0.
bool SetShowScore(CInstance*, int32_t, const RValue& value) {
  // Setting it to false marks it requested as well; nothing here clears score_requested.
  g_score.show_score = RoundBool(value.real);
  g_score.score_requested = true;
  return true;
}

// ---- program facts ------------------------------------------------------------------

// The folders are given in the game's form of file names (Windows-1252).
bool GetWorkingDirectory(CInstance*, int32_t, RValue& out) {
  // The current folder is looked up on each read, so a change of working folder shows at once.
  out.SetString(platform::GameFileName(platform::CurrentFolder()));
  return true;
}

bool GetTempDirectory(CInstance*, int32_t, RValue& out) {
  out.SetString(platform::GameFileName(GetTempFolder()));
  return true;
}

// The executable's folder, never with a separator at its end.
const std::string& ProgramDirectory() {
  // Computed on the first call and kept for later calls.
  static const std::string folder = [] {
    std::string path = platform::SelfExePath();
    const size_t slash = path.find_last_of("/\\");
    // The part before the last separator: '/opt/game/run' gives '/opt/game', while 'run' and
    // '/run' both give the empty string.
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
  }();
  return folder;
}

bool GetProgramDirectory(CInstance*, int32_t, RValue& out) {
  out.SetString(platform::GameFileName(ProgramDirectory()));
  return true;
}

bool GetVersion(CInstance*, int32_t, RValue& out) {
  PutReal(out, kRunnerVersion);
  return true;
}

// ---- instances of the current room -------------------------------------------------

bool GetInstanceCount(CInstance*, int32_t, RValue& out) {
  PutReal(out, CurrentRoomInstances().Count());
  return true;
}

bool GetInstanceId(CInstance*, int32_t index, RValue& out) {
  // The index goes to Get unfolded, unlike the layer and view indices; a null answer reads as
  // kNoInstance, not as entry 0's id.
  const CInstance* inst = CurrentRoomInstances().Get(index);
  PutReal(out, inst ? inst->id : kNoInstance);
  return true;
}

// ---- background layers and views of the current room ----------------------------------

CBack* Layer(int32_t index) {
  // IndexOrZero keeps the index within kRoomLayerCount, so an index outside that range reads layer
  // 0; null when no room is current.
  return g_loop.current_room ? g_loop.current_room->GetBack(IndexOrZero(index, kRoomLayerCount)) : nullptr;
}

CView* View(int32_t index) {
  // Views follow the same rule, bounded by kRoomViewCount.
  return g_loop.current_room ? g_loop.current_room->GetView(IndexOrZero(index, kRoomViewCount)) : nullptr;
}

// Accessors of one field of layer or view i, for the three field types.
template <typename T, T* (*Select)(int32_t), double T::*F>
bool GetPartReal(CInstance*, int32_t index, RValue& out) {
  // Select is Layer or View; a missing part reads 0, so a script sees 0 between rooms and gets no
  // error.
  const T* part = Select(index);
  PutReal(out, part ? part->*F : 0.0);
  return true;
}

template <typename T, T* (*Select)(int32_t), double T::*F>
bool SetPartReal(CInstance*, int32_t index, const RValue& value) {
  // The write goes to the part Select chose; with no part the value is dropped.
  if (T* part = Select(index)) part->*F = value.real;
  return true;
}

template <typename T, T* (*Select)(int32_t), int32_t T::*F>
bool GetPartInt(CInstance*, int32_t index, RValue& out) {
  const T* part = Select(index);
  PutReal(out, part ? part->*F : 0);
  return true;
}

template <typename T, T* (*Select)(int32_t), int32_t T::*F>
bool SetPartInt(CInstance*, int32_t index, const RValue& value) {
  if (T* part = Select(index)) part->*F = RoundToLow32(value.real);
  return true;
}

template <typename T, T* (*Select)(int32_t), bool T::*F>
bool GetPartBool(CInstance*, int32_t index, RValue& out) {
  const T* part = Select(index);
  PutBool(out, part && part->*F);
  return true;
}

template <typename T, T* (*Select)(int32_t), bool T::*F>
bool SetPartBool(CInstance*, int32_t index, const RValue& value) {
  if (T* part = Select(index)) part->*F = RoundBool(value.real);
  return true;
}

// Each macro builds one table entry whose getter and setter share the part type, selector and
// field, so a variable cannot read one field and write another.
#define BACK_REAL(name, field) {name, GetPartReal<CBack, Layer, &CBack::field>, SetPartReal<CBack, Layer, &CBack::field>}
#define BACK_INT(name, field) {name, GetPartInt<CBack, Layer, &CBack::field>, SetPartInt<CBack, Layer, &CBack::field>}
#define BACK_BOOL(name, field) {name, GetPartBool<CBack, Layer, &CBack::field>, SetPartBool<CBack, Layer, &CBack::field>}
#define VIEW_REAL(name, field) {name, GetPartReal<CView, View, &CView::field>, SetPartReal<CView, View, &CView::field>}
#define VIEW_INT(name, field) {name, GetPartInt<CView, View, &CView::field>, SetPartInt<CView, View, &CView::field>}
#define VIEW_BOOL(name, field) {name, GetPartBool<CView, View, &CView::field>, SetPartBool<CView, View, &CView::field>}

// The size of the background resource the layer shows; 0 when it has none.
template <bool Width>
bool GetLayerImageSize(CInstance*, int32_t index, RValue& out) {
  // Two lookups: the layer holds only a background index, and the size comes from that background
  // resource; a missing resource reads 0, as a missing room does.
  const CBack* layer = Layer(index);
  const CBackground* background = layer ? GetBackground(layer->background) : nullptr;
  PutReal(out, background ? (Width ? background->GetWidth() : background->GetHeight()) : 0);
  return true;
}

// ---- mouse and keyboard ------------------------------------------------------------------

template <int32_t (*Get)()>
bool GetInput(CInstance*, int32_t, RValue& out) {
  // Get is an input query fixed per entry, as GetRoomMouseX is for mouse_x.
  PutReal(out, Get());
  return true;
}

// The input setters ignore values outside their ranges themselves.
template <void (*Set)(int32_t)>
bool SetInput(CInstance*, int32_t, const RValue& value) {
  // Only mouse_button, mouse_lastbutton, keyboard_key and keyboard_lastkey use this; mouse_x and
  // mouse_y have no setter.
  Set(RoundToLow32(value.real));
  return true;
}

bool GetKeyboardLastCharVariable(CInstance*, int32_t, RValue& out) {
  // The last character is given as a string of length one.
  out.SetString(std::string(1, GetKeyboardLastChar()));
  return true;
}

bool SetKeyboardLastCharVariable(CInstance*, int32_t, const RValue& value) {
  // An empty string leaves the last character as it was; a longer one gives only its first
  // character, so 'abc' stores 'a'.
  if (!value.Str().empty()) SetKeyboardLastChar(value.Str()[0]);
  return true;
}

bool GetKeyboardStringVariable(CInstance*, int32_t, RValue& out) {
  out.SetString(GetKeyboardString());
  return true;
}

bool SetKeyboardStringVariable(CInstance*, int32_t, const RValue& value) {
  SetKeyboardString(value.Str());
  return true;
}

// ---- clock ----------------------------------------------------------------------------------

bool GetCurrentTime(CInstance*, int32_t, RValue& out) {
  // Milliseconds of the monotonic clock, cut to the low 32 bits by the casts, so the value wraps
  // to 0 after 4294967296 ms; it counts from the clock's own start, not from the date.
  PutReal(out, static_cast<uint32_t>(static_cast<uint64_t>(platform::MonotonicMicros() / 1000)));
  return true;
}

// The parts a date variable can read, with one getter instantiated per part.
enum class DatePart { kYear, kMonth, kDay, kWeekday, kHour, kMinute, kSecond };

template <DatePart P>
bool GetDatePart(CInstance*, int32_t, RValue& out) {
  // Local time is read anew on each access, so current_minute and current_hour read one after the
  // other can fall on either side of a minute boundary.
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  int value = 0;
  // localtime can answer null; every part then reads 0.
  if (t) {
    switch (P) {
      // tm counts years from 1900 and months from 0, so the additions give the calendar year and a
      // month from 1 to 12.
      case DatePart::kYear: value = t->tm_year + 1900; break;
      case DatePart::kMonth: value = t->tm_mon + 1; break;
      case DatePart::kDay: value = t->tm_mday; break;
      case DatePart::kWeekday: value = t->tm_wday + 1; break;  // 1 Sunday .. 7 Saturday
      case DatePart::kHour: value = t->tm_hour; break;
      case DatePart::kMinute: value = t->tm_min; break;
      case DatePart::kSecond: value = t->tm_sec; break;
    }
  }
  PutReal(out, value);
  return true;
}

// ---- errors ---------------------------------------------------------------------------------

bool GetErrorOccurred(CInstance*, int32_t, RValue& out) {
  PutBool(out, g_errors.occurred);
  return true;
}

// Unlike the Boolean variables, 0.5 already counts as true here.
bool SetErrorOccurred(CInstance*, int32_t, const RValue& value) {
  // So 0.49 stays false, and any negative value is false.
  g_errors.occurred = value.real >= 0.5;
  return true;
}

bool GetErrorLast(CInstance*, int32_t, RValue& out) {
  out.SetString(g_errors.last);
  return true;
}

bool SetErrorLast(CInstance*, int32_t, const RValue& value) {
  g_errors.last = value.Str();
  return true;
}

// One row of the table: the name scripts use, its getter and its setter.
struct RVariableEntry {
  const char* name;
  TVariableGetter getter;
  TVariableSetter setter;  // none: read-only
};

// Stringizes n after 'argument', so ARGUMENT(3) makes 'argument3' and pairs it with
// GetArgumentN<3>.
#define ARGUMENT(n) {"argument" #n, GetArgumentN<n>, SetArgumentN<n>}

// In registration order; ids follow the instance variables.
const RVariableEntry kGlobalVariables[] = {
    {"argument_relative", GetArgumentRelative, nullptr},
    {"argument", GetArgument, SetArgument},
    ARGUMENT(0), ARGUMENT(1), ARGUMENT(2), ARGUMENT(3), ARGUMENT(4), ARGUMENT(5), ARGUMENT(6), ARGUMENT(7),
    ARGUMENT(8), ARGUMENT(9), ARGUMENT(10), ARGUMENT(11), ARGUMENT(12), ARGUMENT(13), ARGUMENT(14), ARGUMENT(15),
    {"room", GetInt<g_loop, &LoopState::room>, SetRoom},
    {"room_first", GetRoomFirst, nullptr},
    {"room_last", GetRoomLast, nullptr},
    {"transition_kind", GetInt<g_run, &RunState::transition_kind>, SetInt<g_run, &RunState::transition_kind>},
    {"transition_steps", GetTransitionStepsVariable, SetTransitionStepsVariable},
    {"score", GetInt<g_score, &ScoreState::score>, SetInt<g_score, &ScoreState::score>},
    {"lives", GetInt<g_score, &ScoreState::lives>, SetLives},
    {"health", GetHealth, SetHealth},
    {"game_id", GetInt<g_run, &RunState::game_id>, nullptr},
    {"working_directory", GetWorkingDirectory, nullptr},
    {"temp_directory", GetTempDirectory, nullptr},
    {"program_directory", GetProgramDirectory, nullptr},
    {"instance_count", GetInstanceCount, nullptr},
    {"instance_id", GetInstanceId, nullptr},
    {"room_width", GetRoomInt<&CRoom::width>, nullptr},
    {"room_height", GetRoomInt<&CRoom::height>, nullptr},
    {"room_caption", GetRoomCaption, SetRoomCaption},
    {"room_speed", GetRoomInt<&CRoom::speed>, SetRoomSpeed},
    {"room_persistent", GetRoomBool<&CRoom::persistent>, SetRoomBool<&CRoom::persistent>},
    {"background_color", GetRoomInt<&CRoom::background_color>, SetRoomInt<&CRoom::background_color>},
    {"background_showcolor", GetRoomBool<&CRoom::show_color>, SetRoomBool<&CRoom::show_color>},
    BACK_BOOL("background_visible", visible),
    BACK_BOOL("background_foreground", foreground),
    BACK_INT("background_index", background),
    BACK_REAL("background_x", x),
    BACK_REAL("background_y", y),
    {"background_width", GetLayerImageSize<true>, nullptr},
    {"background_height", GetLayerImageSize<false>, nullptr},
    BACK_BOOL("background_htiled", htiled),
    BACK_BOOL("background_vtiled", vtiled),
    BACK_REAL("background_xscale", xscale),
    BACK_REAL("background_yscale", yscale),
    BACK_REAL("background_hspeed", hspeed),
    BACK_REAL("background_vspeed", vspeed),
    BACK_INT("background_blend", blend),
    BACK_REAL("background_alpha", alpha),
    {"view_enabled", GetRoomBool<&CRoom::views_enabled>, SetRoomBool<&CRoom::views_enabled>},
    {"view_current", GetInt<g_run, &RunState::view_current>, nullptr},
    VIEW_BOOL("view_visible", visible),
    VIEW_INT("view_xview", xview),
    VIEW_INT("view_yview", yview),
    VIEW_INT("view_wview", wview),
    VIEW_INT("view_hview", hview),
    VIEW_INT("view_xport", xport),
    VIEW_INT("view_yport", yport),
    VIEW_INT("view_wport", wport),
    VIEW_INT("view_hport", hport),
    VIEW_REAL("view_angle", angle),
    VIEW_INT("view_hborder", hborder),
    VIEW_INT("view_vborder", vborder),
    VIEW_INT("view_hspeed", hspeed),
    VIEW_INT("view_vspeed", vspeed),
    VIEW_INT("view_object", object),
    {"mouse_x", GetInput<GetRoomMouseX>, nullptr},
    {"mouse_y", GetInput<GetRoomMouseY>, nullptr},
    {"mouse_button", GetInput<GetMouseButton>, SetInput<SetMouseButton>},
    {"mouse_lastbutton", GetInput<GetMouseLastButton>, SetInput<SetMouseLastButton>},
    {"keyboard_key", GetInput<GetKeyboardKey>, SetInput<SetKeyboardKey>},
    {"keyboard_lastkey", GetInput<GetKeyboardLastKey>, SetInput<SetKeyboardLastKey>},
    {"keyboard_lastchar", GetKeyboardLastCharVariable, SetKeyboardLastCharVariable},
    {"keyboard_string", GetKeyboardStringVariable, SetKeyboardStringVariable},
    {"cursor_sprite", GetInt<g_run, &RunState::cursor_sprite>, SetInt<g_run, &RunState::cursor_sprite>},
    {"show_score", GetBool<g_score, &ScoreState::show_score>, SetShowScore},
    {"show_lives", GetBool<g_score, &ScoreState::show_lives>, SetBool<g_score, &ScoreState::show_lives>},
    {"show_health", GetBool<g_score, &ScoreState::show_health>, SetBool<g_score, &ScoreState::show_health>},
    {"caption_score", GetText<g_score, &ScoreState::caption_score>, SetText<g_score, &ScoreState::caption_score>},
    {"caption_lives", GetText<g_score, &ScoreState::caption_lives>, SetText<g_score, &ScoreState::caption_lives>},
    {"caption_health", GetText<g_score, &ScoreState::caption_health>, SetText<g_score, &ScoreState::caption_health>},
    {"fps", GetInt<g_run, &RunState::fps>, nullptr},
    {"current_time", GetCurrentTime, nullptr},
    {"current_year", GetDatePart<DatePart::kYear>, nullptr},
    {"current_month", GetDatePart<DatePart::kMonth>, nullptr},
    {"current_day", GetDatePart<DatePart::kDay>, nullptr},
    {"current_weekday", GetDatePart<DatePart::kWeekday>, nullptr},
    {"current_hour", GetDatePart<DatePart::kHour>, nullptr},
    {"current_minute", GetDatePart<DatePart::kMinute>, nullptr},
    {"current_second", GetDatePart<DatePart::kSecond>, nullptr},
    {"event_type", GetInt<g_event, &EventContext::type>, nullptr},
    {"event_number", GetInt<g_event, &EventContext::number>, nullptr},
    {"event_object", GetInt<g_event, &EventContext::object>, nullptr},
    {"event_action", GetInt<g_event, &EventContext::action>, nullptr},
    {"secure_mode", GetBool<g_run, &RunState::secure_mode>, nullptr},
    {"debug_mode", GetBool<g_run, &RunState::debug_mode>, nullptr},
    {"error_occurred", GetErrorOccurred, SetErrorOccurred},
    {"error_last", GetErrorLast, SetErrorLast},
    {"vantrel_version", GetVersion, nullptr},
};

// Adding or removing a row without changing kGlobalVariableCount fails to compile.
static_assert(sizeof(kGlobalVariables) / sizeof(kGlobalVariables[0]) == kGlobalVariableCount);

}  // namespace

void RegisterGlobalVariables() {
  // A null setter registers the variable as read-only; this loop's order gives the ids, so moving
  // a row changes the id of every row after it.
  for (const RVariableEntry& e : kGlobalVariables) RegisterVariable(e.name, e.getter, e.setter, e.setter != nullptr);
}
