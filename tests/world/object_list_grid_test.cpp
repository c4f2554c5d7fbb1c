// The list grid answers exactly the positions whose boxes meet a query's,
// in order, however the boxes lie and whatever moved or was appended since
// it was built, as long as it is told of each.
#include <random>
#include <string>
#include <vector>

#include "core/world/object_list_grid.h"
#include "tests/support/fixtures/world_fixture.h"

namespace {

using ObjectListGridTest = WorldTest;

bool Meet(const RBoundingBox& a, const RBoundingBox& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

TEST_F(ObjectListGridTest, AnswersWhatTheBoxesMeetThroughMovesAndAppends) {
  const int32_t square = AddTestObject(AddTestSprite(16, 16, 8, 8));
  const int32_t bar = AddTestObject(AddTestSprite(40, 6, 0, 3));
  const int32_t bare = AddTestObject(-1);  // no sprite: its box lies far off
  struct RLayout {
    const char* name;
    int32_t count;
    int32_t spread;     // pixels the instances are placed over
    int32_t far_every;  // every so many is placed a million pixels away
    int32_t bare_every;
    int32_t huge_every;  // scaled past the widest box a cell takes
    int32_t moves;       // per round; many enter everything anew
  };
  for (const RLayout& l : {RLayout{"empty", 0, 800, 0, 0, 0, 0}, {"crowd", 400, 900, 0, 0, 0, 20},
                           {"sparse", 60, 20000, 0, 0, 0, 10}, {"far ones", 300, 900, 7, 0, 0, 20},
                           {"no sprites", 300, 900, 0, 5, 0, 20}, {"huge ones", 300, 900, 0, 0, 9, 20},
                           {"many moves", 200, 900, 0, 0, 0, 500}}) {
    SCOPED_TRACE(l.name);
    room_->ClearInstances();
    std::mt19937 rng(3);
    auto coord = [&](int32_t spread) { return double(rng() % uint32_t(spread)) - 50 + (rng() % 4) * 0.25; };
    auto place = [&](int32_t k) {
      const bool far = l.far_every && k % l.far_every == 0, bare_one = l.bare_every && k % l.bare_every == 0;
      CInstance* i = Add(bare_one ? bare : k % 3 ? square : bar, coord(l.spread) + (far ? 1e6 : 0), coord(l.spread));
      if (l.huge_every && k % l.huge_every == 0) i->SetXScale(80);
      return i;
    };
    std::vector<CInstance*> list;
    for (int32_t k = 0; k < l.count; ++k) list.push_back(place(k));
    CObjectListGrid grid;
    grid.Build(list);
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(round);
      for (int32_t m = 0; m < l.moves && !list.empty(); ++m) {
        const int32_t j = int32_t(rng() % list.size());
        // Mostly a step, sometimes a jump across the room.
        CInstance& i = *list[size_t(j)];
        if (m % 4 == 0)
          i.SetPosition(coord(l.spread), coord(l.spread));
        else
          i.SetPosition(i.x + double(rng() % 9) - 4, i.y + double(rng() % 9) - 4);
        if (m % 13 == 0) i.SetYScale(i.image_yscale == 1 ? 3 : 1);
        grid.Reread(j, &i);
      }
      for (int32_t k = 0; k < 5 && l.count; ++k) {
        list.push_back(place(l.count + round * 5 + k));
        grid.Reread(grid.Size(), list.back());
      }
      ASSERT_EQ(grid.Size(), int32_t(list.size()));
      for (int q = 0; q < 80; ++q) {
        const int32_t x = int32_t(coord(l.spread)), y = int32_t(coord(l.spread));
        const int32_t w = q % 10 == 0 ? 2000 : int32_t(rng() % 40), h = int32_t(rng() % 40);
        const RBoundingBox box{x, y, x + w, y + h};
        const int32_t after = q % 3 == 0 ? -1 : int32_t(rng() % (list.size() + 1)) - 1;
        const int32_t last = q % 4 == 0 ? int32_t(list.size()) - 1 : int32_t(rng() % (list.size() + 1)) - 1;
        std::vector<int32_t> walk;
        for (int32_t j = after + 1; j <= last; ++j)
          if (Meet(list[size_t(j)]->BoundingBox(), box)) walk.push_back(j);
        const auto found = grid.Query(box, after, last);
        EXPECT_EQ(std::vector<int32_t>(found.begin(), found.end()), walk) << x << "," << y << " " << w << "x" << h;
      }
    }
    for (int32_t j = 0; j < int32_t(list.size()); ++j) EXPECT_EQ(grid.PositionOf(list[size_t(j)]), j);
    EXPECT_EQ(grid.PositionOf(Add(square, 0, 0)), -1);
  }
}

}  // namespace
