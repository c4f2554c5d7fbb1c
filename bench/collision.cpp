// Collision and place queries over 1,000 and 10,000 moving instances, with
// box and precise masks: the room's broad phase against the plain walk over
// every instance, measured in the same run. One step moves every instance
// and makes one check for each. Prints figures; never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/instance.h"
#include "core/object.h"
#include "core/object_table.h"
#include "core/resource_table.h"
#include "core/room.h"
#include "core/instance_commands.h"
#include "core/game_state.h"
#include "core/sprite.h"
#include "core/sprite_table.h"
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
  GameState.current_room = w.room.get();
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
double StepMs(World& w, int steps, const std::function<int(CInstance*)>& check) {
  int hits = 0;
  const auto t0 = Clock::now();
  for (int s = 0; s < steps; ++s)
    for (CInstance* i : w.movers) {
      double x = i->x + i->hspeed, y = i->y + i->vspeed;
      if (x < 0) x += w.room->width;
      if (x >= w.room->width) x -= w.room->width;
      if (y < 0) y += w.room->height;
      if (y >= w.room->height) y -= w.room->height;
      i->SetPosition(x, y);
      hits += check(i);
    }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / steps;
  if (hits < 0) std::printf("%d", hits);  // keeps the work observable
  return ms;
}

struct RCheck {
  const char* name;
  std::function<int(CInstance*)> check;
};

}  // namespace

int main(int argc, char** argv) {
  // "grid" measures the broad phase alone (for profiling).
  const bool grid_only = argc > 1 && std::string(argv[1]) == "grid";
  const RCheck checks[] = {
      {"(moving alone)", [](CInstance*) { return 0; }},
      {"place_meeting(all)", [](CInstance* i) { return FindInstanceAtPlace(i, kTargetAll, i->x + 1, i->y) != nullptr; }},
      {"place_free", [](CInstance* i) { return int(IsPlaceFree(i, i->x, i->y)); }},
      {"collision_point(obj)", [](CInstance* i) {
         return FindCollisionAtPoint(i, 0, true, true, i->x + 10, i->y) != nullptr;
       }},
      {"collision_rectangle(all)", [](CInstance* i) {
         return FindCollisionInRectangle(i, kTargetAll, true, true, i->x - 20, i->y - 20, i->x + 20, i->y + 20) !=
                nullptr;
       }},
  };
  std::printf("%-8s %-8s %-26s %12s %12s %8s\n", "count", "masks", "check", "grid ms", "walk ms", "ratio");
  for (int n : {1000, 10000}) {
    for (bool precise : {false, true}) {
      for (const RCheck& c : checks) {
        World w = MakeWorld(n, precise);
        SetBroadPhaseEnabled(true);
        StepMs(w, 1, c.check);  // warm up: the grid is built
        const double grid = StepMs(w, n >= 10000 ? 20 : 50, c.check);
        SetBroadPhaseEnabled(false);
        const double walk = grid_only ? 0 : StepMs(w, n >= 10000 ? 2 : 10, c.check);
        std::printf("%-8d %-8s %-26s %12.3f %12.3f %7.1fx\n", n, precise ? "precise" : "box", c.name, grid, walk,
                    walk / grid);
        UseCollisionGrid(nullptr);
        GameState.current_room = nullptr;
      }
    }
  }
  std::printf("target: 10000 moving instances, one check each, under 5 ms per step\n");
  return 0;
}
