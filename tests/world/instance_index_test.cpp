// The index of a room's instances by id, against a plain list walked for
// each id: random entries, removals, renames and reorders over ids that
// collide in the table, share ids and lie at the ends of the range; then a
// live room's indexes through what changes its lists.
#include <algorithm>
#include <climits>
#include <random>

#include "base/stream.h"
#include "core/world/instance.h"
#include "core/world/instance_index.h"
#include "core/world/room_instances.h"
#include "tests/support/fixtures/world_fixture.h"

namespace {

std::vector<CInstance*> WithId(const std::vector<CInstance*>& list, int32_t id) {
  std::vector<CInstance*> out;
  for (CInstance* i : list)
    if (i->id == id) out.push_back(i);
  return out;
}

void ExpectMatches(const CInstanceIndex& index, const std::vector<CInstance*>& list, const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    const auto all = index.All(id);
    EXPECT_EQ(std::vector<CInstance*>(all.begin(), all.end()), WithId(list, id)) << "id " << id;
  }
  EXPECT_EQ(index.Count(), int32_t(list.size()));
}

TEST(InstanceIndex, AgreesWithTheListItIndexes) {
  // Ids 2^k apart land on few home slots; a few are held twice or more.
  std::vector<int32_t> ids = {0, -1, INT32_MIN, INT32_MAX, INT32_MAX - 1, 100000, 100001};
  for (int32_t k = 0; k < 40; ++k) ids.push_back(100000 + k * 65536);
  for (int32_t k = 0; k < 40; ++k) ids.push_back(100002 + k);
  std::mt19937 random(7);
  // Enough ids that the table's clusters run past its end and wrap.
  for (int32_t k = 0; k < 400; ++k) ids.push_back(int32_t(random()));
  auto pick = [&](size_t n) { return size_t(random() % n); };
  std::vector<std::unique_ptr<CInstance>> owned;
  std::vector<CInstance*> list;
  CInstanceIndex index;
  for (int round = 0; round < 6000; ++round) {
    const size_t what = pick(200);
    int32_t touched = 0;
    if (what < 100 || list.empty()) {
      owned.push_back(std::make_unique<CInstance>(ids[pick(ids.size())], 0, 0, 0));
      list.push_back(owned.back().get());
      index.Add(list.back());
      touched = list.back()->id;
    } else if (what < 180) {
      const size_t at = pick(list.size());
      touched = list[at]->id;
      index.Remove(list[at]);
      list.erase(list.begin() + ptrdiff_t(at));
    } else if (what < 199) {
      // A copy made at the end of the list takes another instance's id.
      CInstance* last = list.back();
      const int32_t old_id = last->id;
      last->id = ids[pick(ids.size())];
      index.Renamed(last, old_id);
      touched = old_id;
    } else {
      std::shuffle(list.begin(), list.end(), random);
      index.Reordered(list);
    }
    // The id the change touched and a few others, every round; all of them
    // now and then.
    std::vector<int32_t> some = {touched};
    for (int k = 0; k < 4; ++k) some.push_back(ids[pick(ids.size())]);
    ExpectMatches(index, list, round % 1000 == 0 ? ids : some);
    if (HasFailure()) return;
  }
  ExpectMatches(index, list, ids);
  // Removing what is not there, or renaming what was never entered, changes nothing.
  CInstance stranger(100001, 0, 0, 0);
  index.Remove(&stranger);
  index.Renamed(&stranger, 5);
  ExpectMatches(index, list, ids);
  index.Rebuild(list);
  ExpectMatches(index, list, ids);
  index.Clear();
  ExpectMatches(index, {}, ids);
}

// The room's indexes follow its active and deactivated lists.
class RoomIds : public WorldTest {
 protected:
  void ExpectIndexed(const CRoom& room) {
    std::vector<int32_t> ids;
    for (const auto* list : {&room.instances, &room.deactivated})
      for (const CInstance* i : *list) ids.push_back(i->id);
    ids.push_back(999999);
    ExpectMatches(room.ActiveIds(), room.instances, ids);
    ExpectMatches(room.DeactivatedIds(), room.deactivated, ids);
    for (int32_t id : ids) {
      int32_t position = -1;
      bool shared = false;
      CInstance* sole = const_cast<CRoom&>(room).ScriptInstances().FindSoleById(id, position, shared);
      const auto with_id = WithId(room.instances, id);
      EXPECT_EQ(shared, with_id.size() > 1);
      EXPECT_EQ(sole, with_id.size() == 1 ? with_id[0] : nullptr);
      if (sole) EXPECT_EQ(room.instances[size_t(position)], sole);
      auto live = std::find_if(with_id.begin(), with_id.end(), [](CInstance* i) { return !i->marked_destroyed; });
      EXPECT_EQ(const_cast<CRoom&>(room).ScriptInstances().FindLiveById(id), live != with_id.end() ? *live : nullptr);
    }
  }
};

TEST_F(RoomIds, FollowTheListsThroughEveryChange) {
  const int32_t object = AddTestObject(AddTestSprite(4, 4, 0, 0));
  std::vector<CInstance*> made;
  for (int32_t i = 0; i < 12; ++i) made.push_back(Add(object, i, 0));
  ExpectIndexed(*room_);
  // A copy taking over the id of the instance it replaces, beside it.
  CInstance* copy = Add(object, 50, 0);
  copy->Assign(*made[3]);
  made[3]->MarkDestroyed();
  ExpectIndexed(*room_);
  room_->FreeDestroyedInstances();
  ExpectIndexed(*room_);
  made[5]->marked_deactivated = made[7]->marked_deactivated = true;
  room_->UpdateActivation();
  ExpectIndexed(*room_);
  made[5]->marked_deactivated = false;
  made[9]->marked_deactivated = true;
  room_->UpdateActivation();
  ExpectIndexed(*room_);
  made[0]->depth = -5;
  made[1]->depth = 5;
  room_->SortInstancesByDepth();
  ExpectIndexed(*room_);
  CStream saved;
  room_->SaveStateToStream(saved);
  saved.SetPosition(0);
  CRoom loaded;
  ASSERT_TRUE(loaded.LoadStateFromStream(saved));
  ExpectIndexed(loaded);
  CRoom copied;
  copied.Assign(room_.get());
  ExpectIndexed(copied);
  room_->ClearInstances();
  ExpectIndexed(*room_);
  room_->Clear();
  ExpectIndexed(*room_);
}

std::vector<int32_t> Ids(const std::vector<CInstance*>& list) {
  std::vector<int32_t> out;
  for (const CInstance* i : list) out.push_back(i->id);
  return out;
}

// Every list of the room as ids: active, deactivated, the script's, and the
// exact and family lists of each object.
std::vector<std::vector<int32_t>> ListsOf(CRoom& room, int32_t objects) {
  std::vector<std::vector<int32_t>> lists = {Ids(room.instances), Ids(room.deactivated)};
  std::vector<int32_t> script;
  for (int32_t i = 0; i < room.ScriptInstances().Count(); ++i) script.push_back(room.ScriptInstances().Get(i)->id);
  lists.push_back(script);
  for (int32_t o = 0; o < objects; ++o) {
    std::vector<int32_t> exact, family, script_family;
    for (int32_t i = 0; i < room.CountExactObjectInstances(o); ++i) exact.push_back(room.GetExactObjectInstance(o, i)->id);
    for (int32_t i = 0; i < room.CountObjectInstances(o); ++i) family.push_back(room.GetObjectInstance(o, i)->id);
    for (int32_t i = 0; i < room.ScriptInstances().CountObjectInstances(o); ++i)
      script_family.push_back(room.ScriptInstances().GetObjectInstance(o, i)->id);
    lists.insert(lists.end(), {exact, family, script_family});
  }
  return lists;
}

// Deactivating and activating a few instances by id gives every list what
// the whole update gives, also after a depth sort put the list out of the
// order its object lists keep.
TEST_F(RoomIds, SettlingAFewGivesWhatTheWholeUpdateGives) {
  const int32_t sprite = AddTestSprite(4, 4, 0, 0);
  const int32_t base = AddTestObject(sprite);
  const int32_t kid = AddTestObject(sprite, false, base);
  const int32_t other = AddTestObject(sprite);
  for (int32_t i = 0; i < 9; ++i) Add(i % 3 == 0 ? base : i % 3 == 1 ? kid : other, i * 10, 0);
  CRoom whole;
  whole.Assign(room_.get());
  // (id offset, deactivate?) in turn; the 5th sorts both rooms by depth first.
  const std::pair<int32_t, bool> steps[] = {{1, true}, {4, true}, {1, false}, {7, true},
                                            {4, false}, {2, true}, {7, false}, {2, false}};
  int32_t n = 0;
  for (auto [offset, off] : steps) {
    if (n++ == 4) {
      for (CRoom* r : {room_.get(), &whole}) {
        r->GetInstance(0)->depth = -1;
        r->SortInstancesByDepth();
      }
    }
    for (CRoom* r : {room_.get(), &whole}) {
      const int32_t id = 100001 + offset;
      const auto with_id = off ? r->ActiveIds().All(id) : r->DeactivatedIds().All(id);
      ASSERT_EQ(with_id.size(), 1u);
      with_id[0]->marked_deactivated = off;
      if (r == &whole)
        r->UpdateActivation();
      else
        r->SettleActivationOf(with_id);
    }
    EXPECT_EQ(ListsOf(*room_, 3), ListsOf(whole, 3)) << "step " << n;
    ExpectIndexed(*room_);
  }
}

}  // namespace
