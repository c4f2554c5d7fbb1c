/*
 * Holds the reference walk that instance_find and instance_number are checked against, and the
 * step driver that loops over finds while the game changes. PlainInstanceFind and
 * PlainInstanceNumber read the current room's lists directly and skip instances marked destroyed.
 * CFindWalks keeps one k per target in k_of_. Step picks one of eleven cases from op, and a find
 * step runs Compare before it advances k. Begin must run on a started game before any Step; it
 * fills the room and resets every loop, and done_ gathers one line per step that found no
 * difference.
 */
#include "tests/support/find_walks.h"

#include <vector>

#include "core/loop/loop_state.h"
#include "core/resources/object_table.h"
#include "core/world/instance.h"
#include "core/world/room.h"
#include "tests/support/family_walks.h"

namespace {

constexpr int32_t kAll = -3;
constexpr int32_t kNoone = -4;

// Null when there is no current room, or when the object has no list; callers treat null as an
// empty list.
const std::vector<CInstance*>* ListOf(int32_t target) {
  CRoom* room = g_loop.current_room;
  if (!room) return nullptr;
  return target == kAll ? &room->instances : room->ObjectInstanceList(target);
}

}  // namespace

// n counts down over live instances only. For the list [A live, B destroyed, C live] and n = 1, A
// moves n to 0, B is skipped without a count, and C returns its id. A negative n gives -4 at once.
int32_t PlainInstanceFind(int32_t target, int32_t n) {
  const std::vector<CInstance*>* list = ListOf(target);
  if (!list || n < 0) return kNoone;
  for (const CInstance* i : *list)
    if (!i->marked_destroyed && n-- == 0) return i->id;
  return kNoone;
}

int32_t PlainInstanceNumber(int32_t target) {
  const std::vector<CInstance*>* list = ListOf(target);
  int32_t count = 0;
  if (list)
    for (const CInstance* i : *list) count += i->marked_destroyed ? 0 : 1;
  return count;
}

// Makes five instances each of objects 2, 3 and 5, interleaved. Clearing k_of_ restarts every loop
// at k 0, because operator[] adds a missing target with 0.
void CFindWalks::Begin() {
  game_.Run("repeat (5) { instance_create(0, 0, 2); instance_create(0, 0, 3); instance_create(0, 0, 5); }");
  k_of_.clear();
  target_ = 1;
  done_.clear();
}

std::string CFindWalks::Compare(int32_t target, int32_t k) {
  const std::string t = std::to_string(target), n = std::to_string(k);
  // Both sides are written as "id count", so one string comparison covers the find and the number
  // together.
  const std::string seen =
      game_.Run("return string(instance_find(" + t + ", " + n + ")) + \" \" + string(instance_number(" + t + "));");
  const std::string plain =
      std::to_string(PlainInstanceFind(target, k)) + " " + std::to_string(PlainInstanceNumber(target));
  if (seen == plain) return {};
  return "instance_find(" + t + ", " + n + ") and instance_number: " + seen + ", the plain walk: " + plain;
}

// Mostly the loop's next find; now and then a change of the game, a destroy
// near the one found (by a find, which moves the walk, or by id, which does
// not), k set back or ahead, or another target's loop taken up.
std::string CFindWalks::Step(uint8_t op, uint8_t a, uint8_t b, uint8_t c) {
  // A reference into the map, so the changes made in the find step and in case 9 stay with this
  // target after another target is taken up.
  int32_t& k = k_of_[target_];
  const std::string t = std::to_string(target_);
  std::string line;
  switch (op % 11) {
    case 0: case 1: case 2: case 3: {
      const std::string difference = Compare(target_, k);
      if (!difference.empty()) return difference;
      line = "find " + t + " " + std::to_string(k);
      // k wraps to 0 only after it has gone past the count, so every loop also asks for the ends
      // beyond the list. With 3 live instances, k runs 0, 1, 2, 3, 4 and then 0.
      k = k > PlainInstanceNumber(target_) ? 0 : k + 1;
      break;
    }
    case 4: case 5: line = game_.Apply(a, b, c); break;
    case 6:
      line = "destroyed the one found";
      // The find step advanced k after its find, so k - 1 is the index that find answered.
      game_.Run("with (instance_find(" + t + ", " + std::to_string(k - 1) + ")) instance_destroy();");
      break;
    case 7: {
      // j lies between 0 and k + 2: behind the current position, at it, or up to two ahead of it.
      // k is never negative, so the divisor is at least 3.
      const int32_t j = a % (k + 3);
      line = "destroyed the " + std::to_string(j) + "th by a find";
      game_.Run("with (instance_find(" + t + ", " + std::to_string(j) + ")) instance_destroy();");
      break;
    }
    case 8: {
      const int32_t id = PlainInstanceFind(target_, a % (k + 3));
      line = "destroyed " + std::to_string(id) + " by its id";
      game_.Run("with (" + std::to_string(id) + ") instance_destroy();");
      break;
    }
    case 9:
      // Picks from 0 to count + 1, which covers the end of the list and one past it.
      k = a % (PlainInstanceNumber(target_) + 2);
      line = "k of " + t + " to " + std::to_string(k);
      break;
    default:
      // b values divisible by 4 pick every instance, and the others pick objects 1 to count - 1;
      // this needs at least two objects. With 6 objects, b = 7 gives 1 + 7 % 5 = 3.
      target_ = b % 4 == 0 ? kAll : 1 + b % (GetObjectCount() - 1);
      line = "target " + std::to_string(target_);
      break;
  }
  // A differing find returns earlier, so the log holds only the steps that found no difference.
  done_ += line + "\n";
  return {};
}
