// Collision and place queries over 1,000 and 10,000 moving instances, with
// box and precise masks: the room's broad phase against the plain walk over
// every instance, measured in the same run. One step moves every instance
// and makes one check for each. Before timing, every query of a few steps is
// answered both ways at the same positions and the answers compared, so the
// broad phase is shown to find what the plain walk finds. Prints figures;
// never fails. Then the collision event pass over the same worlds, the
// broad phase against the plain walk, each on its own copy of the world,
// with the events the two fired compared.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/world/instance.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/resource_table.h"
#include "core/world/room.h"
#include "core/world/instance_commands.h"
#include "core/events/event.h"
#include "core/events/event_dispatch.h"
#include "core/events/event_types.h"
#include "core/events/object_lists.h"
#include "core/loop/step_collisions.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/resources/sprite.h"
#include "core/resources/sprite_table.h"
#include "graphics/bitmap.h"
#include "script/value.h"

namespace {

using Clock = std::chrono::steady_clock;

int32_t MakeSprite(bool precise) {
  auto sprite = std::make_unique<CSprite>();
  auto frame = std::make_unique<TBitmap32>(16, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const int dx = x - 8, dy = y - 8;
      if (!precise || dx * dx + dy * dy <= 64) frame->SetPixel(x, y, 0xFFFFFFFFu);
    }
  sprite->frames.push_back(std::move(frame));
  sprite->frame_count = 1;
  sprite->xorigin = 8;
  sprite->yorigin = 8;
  sprite->BuildMasks(false, precise ? 0 : 1, {}, precise ? 0 : 1, 0);
  return SpriteTable().Append(std::move(sprite), "spr");
}

struct World {
  std::unique_ptr<CRoom> room = std::make_unique<CRoom>();
  std::vector<CInstance*> movers;
};

// n instances spread over a room sized so that each has about 40 x 40
// pixels to itself, a fifth of them solid, moving in random directions.
World MakeWorld(int n, bool precise) {
  World w;
  ClearObjects();
  SpriteTable().Clear();
  const int32_t spr = MakeSprite(precise);
  const int32_t solid = AddObject(), loose = AddObject();
  GetObject(solid)->sprite = GetObject(loose)->sprite = spr;
  GetObject(solid)->solid = true;
  const int side = int(std::sqrt(double(n)) * 40);
  w.room->width = w.room->height = side;
  g_loop.current_room = w.room.get();
  UseCollisionGrid(w.room.get());
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> pos(0, side), dir(0, 360);
  for (int i = 0; i < n; ++i) {
    CInstance* inst = w.room->AddInstance(i % 5 == 0 ? solid : loose, pos(rng), pos(rng));
    inst->SetDirection(dir(rng));
    inst->SetSpeed(2);
    w.movers.push_back(inst);
  }
  return w;
}

// Milliseconds per step: every instance moves (wrapping at the room's
// edges) and makes the check.
// Moves one instance one step by its speed, wrapping at the room's edges.
void MoveOne(World& w, CInstance& i) {
  double x = i.x + i.hspeed, y = i.y + i.vspeed;
  if (x < 0) x += w.room->width;
  if (x >= w.room->width) x -= w.room->width;
  if (y < 0) y += w.room->height;
  if (y >= w.room->height) y -= w.room->height;
  i.SetPosition(x, y);
}

double StepMs(World& w, int steps, const std::function<uintptr_t(CInstance*)>& check) {
  int hits = 0;
  const auto t0 = Clock::now();
  for (int s = 0; s < steps; ++s)
    for (CInstance* i : w.movers) {
      MoveOne(w, *i);
      hits += check(i) != 0;
    }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / steps;
  if (hits < 0) std::printf("%d", hits);  // keeps the work observable
  return ms;
}

// Moves every instance one step (wrapping at the room's edges).
void MoveAll(World& w) {
  for (CInstance* i : w.movers) MoveOne(w, *i);
}

struct RAgreement {
  int64_t queries = 0, grid_hits = 0, walk_hits = 0, different = 0;
};

// Each instance's check asked with the broad phase and with the plain walk at
// the same positions, over a few steps: the hits of each side and the
// queries whose answers (the instance found, or the yes or no) differ.
RAgreement CompareSides(World& w, int steps, const std::function<uintptr_t(CInstance*)>& check) {
  RAgreement a;
  for (int s = 0; s < steps; ++s) {
    MoveAll(w);
    for (CInstance* i : w.movers) {
      SetBroadPhaseEnabled(true);
      const uintptr_t grid = check(i);
      SetBroadPhaseEnabled(false);
      const uintptr_t walk = check(i);
      ++a.queries;
      a.grid_hits += grid != 0;
      a.walk_hits += walk != 0;
      a.different += grid != walk;
    }
  }
  return a;
}

// The events the collision pass fired: how many, and a hash of their order.
int64_t g_events = 0;
uint64_t g_event_hash = 0;
void TraceEvent(const CInstance* self, int32_t, int32_t, int32_t number) {
  ++g_events;
  g_event_hash = g_event_hash * 1000003u + uint64_t(self->id) * 31u + uint64_t(number);
}

struct REventPass {
  double ms;
  int64_t events;
  uint64_t hash;
};

// Milliseconds per step of the collision event pass, after every instance
// moved; the two objects have (empty) collision events with each other.
REventPass RunEventPass(int n, bool broad, int steps) {
  g_run.LastInstanceId = 100000;
  World w = MakeWorld(n, false);
  for (int32_t o : {0, 1}) GetObject(o)->GetOrAddEvent(kEventTypeCollision, 1 - o)->AddCodeAction("");
  BuildEventObjectLists();
  SetBroadPhaseEnabled(broad);
  SetEventTrace(TraceEvent);
  g_events = 0;
  g_event_hash = 0;
  // Only the pass is timed: the movement both sides share is left out. A
  // first step goes untimed on both sides: the grid is built in it, as the
  // query rows build it before they time.
  Clock::duration pass{};
  for (int s = -1; s < steps; ++s) {
    MoveAll(w);
    const auto t0 = Clock::now();
    HandleCollisionEvents();
    if (s >= 0) pass += Clock::now() - t0;
  }
  const double ms = std::chrono::duration<double, std::milli>(pass).count() / steps;
  SetEventTrace(nullptr);
  SetBroadPhaseEnabled(true);
  UseCollisionGrid(nullptr);
  g_loop.current_room = nullptr;
  return {ms, g_events, g_event_hash};
}

struct RCheck {
  std::string name;
  std::function<uintptr_t(CInstance*)> check;
};

}  // namespace

int main(int argc, char** argv) {
  // "grid" measures the broad phase alone (for profiling); "events" runs
  // only the collision event pass. "grid_precise" and "grid_box" measure the
  // broad phase with those masks alone, so a profile shows one kind.
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool grid_only = mode == "grid" || mode == "grid_precise" || mode == "grid_box";
  const bool events_only = argc > 1 && std::string(argv[1]).starts_with("events");
  // "events_grid": the event pass through the broad phase alone.
  const bool events_grid_only = argc > 1 && std::string(argv[1]) == "events_grid";
  // A second argument measures that many instances alone; a third runs only
  // the checks whose names hold it.
  std::vector<int> counts = {1000, 10000};
  if (argc > 2) counts = {std::max(1, std::atoi(argv[2]))};
  const std::string only = argc > 3 ? argv[3] : "";
  // A fourth sets the steps of each timed round (for slow profilers).
  const int steps_asked = argc > 4 ? std::max(1, std::atoi(argv[4])) : 0;
  const RCheck checks[] = {
      {"(moving alone)", [](CInstance*) { return uintptr_t(0); }},
      {"place_meeting(all)",
       [](CInstance* i) { return uintptr_t(FindInstanceAtPlace(i, kTargetAll, i->x + 1, i->y)); }},
      {"place_free", [](CInstance* i) { return uintptr_t(IsPlaceFree(i, i->x, i->y)); }},
      {"collision_point(obj)",
       [](CInstance* i) { return uintptr_t(FindCollisionAtPoint(i, 0, true, true, i->x + 10, i->y)); }},
      {"collision_rectangle(all)", [](CInstance* i) {
         return uintptr_t(
             FindCollisionInRectangle(i, kTargetAll, true, true, i->x - 20, i->y - 20, i->x + 20, i->y + 20));
       }},
      {"collision_line(all)",
       [](CInstance* i) {
         return uintptr_t(FindCollisionOnLine(i, kTargetAll, true, true, i->x, i->y, i->x + 30, i->y + 12));
       }},
      {"collision_circle(all)",
       [](CInstance* i) {
         return uintptr_t(FindCollisionInEllipse(i, kTargetAll, true, true, i->x - 15, i->y - 15, i->x + 15, i->y + 15));
       }},
      {"collision_ellipse(obj)", [](CInstance* i) {
         return uintptr_t(FindCollisionInEllipse(i, 1, true, true, i->x - 25, i->y - 10, i->x + 25, i->y + 10));
       }},
  };
  // "net" is the ratio with the movement both sides share (the "(moving
  // alone)" row of the same count and masks) taken off each side.
  std::printf("%-6s %-8s %-26s %10s %10s %8s %8s %10s %10s %9s\n", "count", "masks", "check", "grid ms", "walk ms",
              "ratio", "net", "grid hits", "walk hits", "differ");
  int64_t all_different = 0;
  double moving_grid = 0, moving_walk = 0;
  for (int n : counts) {
    if (events_only) break;
    for (bool precise : {false, true}) {
      if ((mode == "grid_precise" && !precise) || (mode == "grid_box" && precise)) continue;
      for (const RCheck& c : checks) {
        if (&c != &checks[0] && c.name.find(only) == std::string::npos) continue;
        World w = MakeWorld(n, precise);
        const RAgreement agree = grid_only ? RAgreement{} : CompareSides(w, n >= 10000 ? 2 : 5, c.check);
        all_different += agree.different;
        SetBroadPhaseEnabled(true);
        StepMs(w, 1, c.check);  // warm up: the grid is built
        // The quickest of three rounds: the machine may be busy.
        double grid = 1e30;
        // Profiling runs ten times as many steps.
        const int steps = steps_asked ? steps_asked : (n >= 10000 ? 20 : 50) * (grid_only ? 10 : 1);
        for (int round = 0; round < 3; ++round) grid = std::min(grid, StepMs(w, steps, c.check));
        SetBroadPhaseEnabled(false);
        const double walk = grid_only ? 0 : StepMs(w, n >= 10000 ? 2 : 10, c.check);
        if (&c == &checks[0]) moving_grid = grid, moving_walk = walk;
        const double net = (walk - moving_walk) / std::max(grid - moving_grid, 1e-6);
        std::printf("%-6d %-8s %-26s %10.3f %10.3f %7.1fx %7.1fx %10lld %10lld %9lld\n", n,
                    precise ? "precise" : "box", c.name.c_str(), grid, walk, walk / grid, &c == &checks[0] ? 1.0 : net,
                    (long long)agree.grid_hits, (long long)agree.walk_hits, (long long)agree.different);
        UseCollisionGrid(nullptr);
        g_loop.current_room = nullptr;
      }
    }
  }
  std::printf("queries whose answers differ between the broad phase and the walk: %lld (must be 0)\n",
              (long long)all_different);
  std::printf("\n%-6s %-26s %10s %10s %8s %12s %12s %7s\n", "count", "pass", "grid ms", "walk ms", "ratio",
              "grid events", "walk events", "same");
  for (int n : counts) {
    if (std::string("collision events").find(only) == std::string::npos) break;
    const int steps = steps_asked ? steps_asked : n >= 10000 ? 5 : 40;
    const REventPass grid = RunEventPass(n, true, steps);
    if (events_grid_only) {
      std::printf("%-6d %-26s %10.3f\n", n, "collision events", RunEventPass(n, true, steps * 20).ms);
      continue;
    }
    const REventPass walk = RunEventPass(n, false, steps);
    std::printf("%-6d %-26s %10.3f %10.3f %7.1fx %12lld %12lld %7s\n", n, "collision events", grid.ms, walk.ms,
                walk.ms / grid.ms, (long long)grid.events, (long long)walk.events,
                grid.events == walk.events && grid.hash == walk.hash ? "yes" : "NO");
  }
  std::printf("target: 10000 moving instances, one check each, under 5 ms per step\n");
  return 0;
}
