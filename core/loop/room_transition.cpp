#include "core/loop/room_transition.h"

#include <vector>

#include "core/resources/extension_table.h"
#include "core/loop/run_state.h"
#include "core/world/instance.h"
#include "core/drawing/room_draw.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "graphics/surface.h"
#include "graphics/transition.h"
#include "platform/desktop/vertical_blank.h"
#include "script/error_report.h"
#include "script/function_registry.h"
#include "script/script_table.h"

namespace {

constexpr int32_t kDefaultSteps = 80;
constexpr int32_t kUserTableSlack = 1000;

struct RTransitionState {
  int32_t kind = 0;  // the kind prepared or playing
  // The pictures of the old room and of the new one (-1: none).
  int32_t old_surface = -1;
  int32_t new_surface = -1;
  int32_t steps = kDefaultSteps;
  // The user kinds, by kind: the function id that draws it (-1: none) and
  // the name it was defined with.
  std::vector<int32_t> user_values;
  std::vector<std::string> user_names;
};

RTransitionState g_transitions;

RTransitionFrame CurrentFrame() {
  RTransitionFrame f;
  f.old_surface = g_transitions.old_surface;
  f.new_surface = g_transitions.new_surface;
  GetDeviceRegionSize(f.width, f.height);
  f.steps = g_transitions.steps;
  return f;
}

// Draws the current room into the surface that is the target now; actions
// run only while no room change is pending, so the pending one is put aside.
void RedrawIntoTarget() {
  const int32_t saved = g_run.pending_room_change;
  g_run.pending_room_change = kRoomChangeNone;
  ScreenRedraw();
  g_run.pending_room_change = saved;
}

void FreeTransitionSurfaces() {
  FreeSurface(g_transitions.old_surface);
  FreeSurface(g_transitions.new_surface);
  g_transitions.old_surface = g_transitions.new_surface = -1;
}

}  // namespace

bool UserTransitionExists(int32_t kind) {
  return kind > 0 && kind < int32_t(g_transitions.user_values.size()) && g_transitions.user_values[size_t(kind)] >= 0;
}

bool TransitionKindExists(int32_t kind) { return IsBuiltInTransition(kind) || UserTransitionExists(kind); }

void DefineTransition(int32_t kind, const std::string& name, int32_t value) {
  if (kind < 1 || kind >= kUserTransitionLimit) return;
  if (kind >= int32_t(g_transitions.user_values.size())) {
    g_transitions.user_values.resize(size_t(kind) + kUserTableSlack, -1);
    g_transitions.user_names.resize(size_t(kind) + kUserTableSlack);
  }
  g_transitions.user_values[size_t(kind)] = value;
  g_transitions.user_names[size_t(kind)] = name;
}

bool DefineTransitionByName(int32_t kind, const std::string& name) {
  int32_t id = -1;
  if (!FindFunction(name, id)) return false;
  DefineTransition(kind, name, id);
  return true;
}

// Runs the user kind's function with (old surface, new surface, width,
// height, t) on a temporary instance; its errors are reported, not fatal.
static void CallUserTransition(int32_t kind, double t) {
  if (!UserTransitionExists(kind)) {
    ReportError("Transition Function does not exist.", false);
    return;
  }
  CInstance temp(0, 0, 0, 0);
  int32_t width, height;
  GetDeviceRegionSize(width, height);
  RValue args[16];
  args[0].SetReal(g_transitions.old_surface);
  args[1].SetReal(g_transitions.new_surface);
  args[2].SetReal(width);
  args[3].SetReal(height);
  args[4].SetReal(t);
  const int32_t value = g_transitions.user_values[size_t(kind)];
  RValue result;
  bool ok = true;
  if (value >= kExtensionFunctionIdBase)
    ok = CallExtensionFunction(value - kExtensionFunctionIdBase, &temp, &temp, 5, args, result);
  else if (value >= kScriptFunctionIdBase)
    ok = RunScript(value - kScriptFunctionIdBase, &temp, &temp, 5, args, result);
  if (!ok) {
    const std::string& name = g_transitions.user_names[size_t(kind)];
    ReportError("ERROR in transition function " + name + "\r" + g_errors.code_error_text, false);
    g_errors.code_error_latched = false;
  }
}

bool BeginTransition(int32_t kind) {
  DropTransition();
  g_transitions.kind = kind;
  if (!TransitionKindExists(kind)) return true;
  int32_t width, height;
  GetDeviceRegionSize(width, height);
  g_transitions.old_surface = CreateSurface(width, height);
  if (g_transitions.old_surface < 0) {
    g_transitions.kind = -1;
    return true;
  }
  SetSurfaceTarget(g_transitions.old_surface);
  RedrawIntoTarget();
  g_transitions.new_surface = CreateSurface(width, height);
  if (g_transitions.new_surface < 0) {
    g_transitions.kind = -1;
    ResetSurfaceTarget();
    FreeTransitionSurfaces();
    return true;
  }
  SetSurfaceTarget(g_transitions.new_surface);
  return true;
}

namespace {

// A copy of surface id stretched to w x h, or -1; the target is left reset.
int32_t StretchedCopy(int32_t id, int32_t w, int32_t h) {
  const int32_t copy = CreateSurface(w, h);
  if (copy < 0) return -1;
  SetSurfaceTarget(copy);
  DrawSurfaceStretched(id, 0xFFFFFF, 0, 0, w, h, 1);
  ResetSurfaceTarget();
  return copy;
}

}  // namespace

void FitTransitionToRegion() {
  if (g_transitions.old_surface < 0 || g_transitions.new_surface < 0) return;
  int32_t w, h;
  GetDeviceRegionSize(w, h);
  if (GetSurfaceWidth(g_transitions.new_surface) == w && GetSurfaceHeight(g_transitions.new_surface) == h) return;
  const bool drawing_new = GetSurfaceTarget() == g_transitions.new_surface;
  ResetSurfaceTarget();
  // The old picture is stretched over the new region; the new one has not
  // been drawn yet, so it is made anew at the new size.
  const int32_t old_fitted = StretchedCopy(g_transitions.old_surface, w, h);
  FreeTransitionSurfaces();
  g_transitions.old_surface = old_fitted;
  g_transitions.new_surface = old_fitted < 0 ? -1 : CreateSurface(w, h);
  if (g_transitions.new_surface < 0) {
    FreeTransitionSurfaces();
    g_transitions.kind = -1;
    return;
  }
  if (drawing_new) SetSurfaceTarget(g_transitions.new_surface);
}

bool PlayTransition() {
  if (!TransitionKindExists(g_transitions.kind)) return PresentFrame();
  ResetSurfaceTarget();
  const RTransitionFrame frame = CurrentFrame();
  for (int32_t i = 0; i <= g_transitions.steps; ++i) {
    BeginFrame();
    const double t = double(i) / g_transitions.steps;
    if (UserTransitionExists(g_transitions.kind))
      CallUserTransition(g_transitions.kind, t);
    else
      DrawTransition(g_transitions.kind, frame, t);
    WaitVerticalBlank();
    PresentFrame();
  }
  FreeTransitionSurfaces();
  return false;
}

void DropTransition() {
  if (g_transitions.old_surface < 0 && g_transitions.new_surface < 0) return;
  const int32_t target = GetSurfaceTarget();
  if (target >= 0 && (target == g_transitions.old_surface || target == g_transitions.new_surface)) ResetSurfaceTarget();
  FreeTransitionSurfaces();
  g_transitions.kind = 0;
}

void SetTransitionSteps(int32_t steps) { g_transitions.steps = steps < 1 ? 1 : steps; }
int32_t GetTransitionSteps() { return g_transitions.steps; }

void ResetRoomTransitions() {
  // The surfaces go back to the drawing layer first.
  DropTransition();
  g_transitions = RTransitionState{};
}
