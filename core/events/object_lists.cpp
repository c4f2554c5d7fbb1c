#include "core/events/object_lists.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "core/events/dispatch_table.h"
#include "core/events/event_dispatch.h"
#include "core/resources/object.h"
#include "core/resources/object_table.h"
#include "core/resources/trigger_table.h"

namespace {

// An event as one sortable number: its type above its number.
using TEventKey = uint64_t;

TEventKey KeyOf(int32_t type, int32_t number) { return uint64_t(uint32_t(type)) << 32 | uint32_t(number); }
int32_t TypeOf(TEventKey key) { return int32_t(key >> 32); }
int32_t NumberOf(TEventKey key) { return int32_t(uint32_t(key)); }

// What the lists know of one existing object. The chains follow `parent`,
// which is the object's parent while that exists and -1 otherwise, as the
// event lookup's walk stops at a deleted parent.
struct RListedObject {
  int32_t parent = -1;
  std::vector<int32_t> children;
  // Its own events with actions that a list holds, ascending.
  std::vector<TEventKey> own;
  // The objects its own collision events name (made or not), ascending.
  std::vector<int32_t> targets;
  // The lists it is in, and the objects it makes a collision pair with
  // (itself possibly), ascending.
  std::vector<TEventKey> listed;
  std::vector<int32_t> partners;
  // The last update whose family held it, and the last that brought it up
  // to date (see RefreshFamily).
  uint64_t member_of = 0;
  uint64_t refreshed_in = 0;
};

// Built from the objects as loaded (like the object table, not reset with
// the game) at game start, and kept up to date by the run-time resource
// functions one changed object at a time.
struct RObjectListsState {
  // By event type, then event number: the objects that have that event.
  std::array<std::vector<std::vector<int32_t>>, kEventTypeCount> lists;
  std::vector<std::pair<int32_t, int32_t>> collision_pairs;
  // By object index; null for a slot without an object (a deleted slot
  // costs a pointer).
  std::vector<std::unique_ptr<RListedObject>> objects;
  // By collision event number: the objects whose own event has it.
  std::unordered_map<int32_t, std::vector<int32_t>> named_by;
  // The object table the lists were built from (0: none yet).
  uint64_t table_generation = 0;
  uint64_t slots_read = 0;
  uint64_t updates = 0;  // RefreshFamily calls, numbering them
};

RObjectListsState g_object_lists;

RListedObject* Listed(int32_t object) {
  if (object < 0 || size_t(object) >= g_object_lists.objects.size()) return nullptr;
  return g_object_lists.objects[size_t(object)].get();
}

// Highest event number listed per type (collisions use the pair list; the
// trigger type lists the trigger count - 1).
int32_t HighestListedEventNumber(int32_t type) {
  switch (type) {
    case 0: case 1: case 8: return 0;
    case 2: return 12;
    case 3: return 16;
    case 4: return -1;
    case 11: return GetTriggerCount() - 1;
    default: return 128;
  }
}

void InsertSorted(std::vector<int32_t>& v, int32_t value) {
  auto at = std::lower_bound(v.begin(), v.end(), value);
  if (at == v.end() || *at != value) v.insert(at, value);
}

void EraseSorted(std::vector<int32_t>& v, int32_t value) {
  auto at = std::lower_bound(v.begin(), v.end(), value);
  if (at != v.end() && *at == value) v.erase(at);
}

template <class T>
void SortUnique(std::vector<T>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Calls f(added) for each value only `now` has and gone(value) for each
// only `before` has; both ascending.
template <class T, class FAdded, class FGone>
void Differences(const std::vector<T>& before, const std::vector<T>& now, FAdded added, FGone gone) {
  size_t i = 0, j = 0;
  while (i < before.size() || j < now.size()) {
    if (j == now.size() || (i < before.size() && before[i] < now[j])) {
      gone(before[i++]);
    } else if (i == before.size() || now[j] < before[i]) {
      added(now[j++]);
    } else {
      ++i, ++j;
    }
  }
}

// The parent the event lookup follows from an existing object.
int32_t ChainParent(const CObject& o) { return o.parent >= 0 && ObjectExists(o.parent) ? o.parent : -1; }

// Reads the object's own events that count: those with actions, the listed
// ones by key and the collision ones by the object they name.
void ReadOwnEvents(const CObject& o, RListedObject& entry) {
  ++g_object_lists.slots_read;
  entry.own.clear();
  entry.targets.clear();
  for (int32_t type = 0; type < kEventTypeCount; ++type) {
    const int32_t listed = int32_t(g_object_lists.lists[size_t(type)].size());
    const auto& events = o.events[size_t(type)];
    for (int32_t n = 0; n < int32_t(events.size()); ++n) {
      if (events[size_t(n)]->ActionCount() == 0) continue;
      if (type == kEventTypeCollision)
        entry.targets.push_back(n);
      else if (n < listed)
        entry.own.push_back(KeyOf(type, n));
    }
  }
}

void NameTargets(int32_t object, const RListedObject& entry) {
  for (int32_t target : entry.targets) g_object_lists.named_by[target].push_back(object);
}

void UnnameTargets(int32_t object, const RListedObject& entry) {
  for (int32_t target : entry.targets) {
    auto it = g_object_lists.named_by.find(target);
    if (it == g_object_lists.named_by.end()) continue;
    std::erase(it->second, object);
    if (it->second.empty()) g_object_lists.named_by.erase(it);
  }
}

// Calls f for the object and each of its ancestors, nearest first. The walk
// is bounded by the table, like the event lookup's.
template <class F>
void ForChain(int32_t object, F f) {
  const size_t bound = g_object_lists.objects.size() + 1;
  for (size_t steps = 0; steps < bound; ++steps) {
    const RListedObject* entry = Listed(object);
    if (!entry) return;
    ++g_object_lists.slots_read;
    f(object, *entry);
    object = entry->parent;
  }
}

// Appends the object and every object that inherits from it (bounded by
// the table, like the chains).
void AppendFamily(int32_t object, std::vector<int32_t>& out) {
  const size_t first = out.size();
  if (Listed(object)) out.push_back(object);
  const size_t bound = first + g_object_lists.objects.size();
  for (size_t i = first; i < out.size() && out.size() <= bound; ++i) {
    ++g_object_lists.slots_read;
    for (int32_t child : Listed(out[i])->children) out.push_back(child);
  }
}

// The lists an object is in: the events of its chain.
std::vector<TEventKey> ListsOf(int32_t object) {
  std::vector<TEventKey> keys;
  ForChain(object, [&](int32_t, const RListedObject& e) { keys.insert(keys.end(), e.own.begin(), e.own.end()); });
  SortUnique(keys);
  return keys;
}

// The partners one object of a chain gives every object whose chain holds
// it: the heirs of each object its own collision events name, and the heirs
// of each object whose own collision event names it.
void AppendOwnPartners(int32_t object, const RListedObject& entry, std::vector<int32_t>& partners) {
  for (int32_t target : entry.targets) AppendFamily(target, partners);
  auto named = g_object_lists.named_by.find(object);
  if (named == g_object_lists.named_by.end()) return;
  for (int32_t namer : named->second) AppendFamily(namer, partners);
}

// The objects an object makes a collision pair with: a pair has one side
// whose chain holds an event naming an object of the other's chain (the
// lookup tries the other object, then its ancestors).
std::vector<int32_t> PartnersOf(int32_t object) {
  std::vector<int32_t> partners;
  ForChain(object, [&](int32_t ancestor, const RListedObject& e) { AppendOwnPartners(ancestor, e, partners); });
  SortUnique(partners);
  return partners;
}

// `own` joined with what the parent has (both ascending, without repeats).
template <class T>
std::vector<T> Joined(std::vector<T> own, const std::vector<T>& inherited) {
  SortUnique(own);
  std::vector<T> out;
  out.reserve(own.size() + inherited.size());
  std::set_union(own.begin(), own.end(), inherited.begin(), inherited.end(), std::back_inserter(out));
  return out;
}

void SetListed(int32_t object, std::vector<TEventKey> keys) {
  RListedObject& entry = *Listed(object);
  auto list = [](TEventKey key) -> std::vector<int32_t>& {
    return g_object_lists.lists[size_t(TypeOf(key))][size_t(NumberOf(key))];
  };
  Differences(
      entry.listed, keys, [&](TEventKey key) { InsertSorted(list(key), object); },
      [&](TEventKey key) { EraseSorted(list(key), object); });
  entry.listed = std::move(keys);
}

void SetPartners(int32_t object, std::vector<int32_t> partners) {
  RListedObject& entry = *Listed(object);
  auto& pairs = g_object_lists.collision_pairs;
  auto pair_of = [object](int32_t other) { return std::pair{std::min(object, other), std::max(object, other)}; };
  Differences(
      entry.partners, partners,
      [&](int32_t other) {
        const std::pair<int32_t, int32_t> p = pair_of(other);
        pairs.insert(std::lower_bound(pairs.begin(), pairs.end(), p), p);
        if (other != object) InsertSorted(Listed(other)->partners, object);
      },
      [&](int32_t other) {
        const std::pair<int32_t, int32_t> p = pair_of(other);
        auto at = std::lower_bound(pairs.begin(), pairs.end(), p);
        if (at != pairs.end() && *at == p) pairs.erase(at);
        RListedObject* partner = Listed(other);
        if (other != object && partner) EraseSorted(partner->partners, object);
      });
  entry.partners = std::move(partners);
}

void Attach(int32_t object, RListedObject& entry, int32_t parent) {
  if (RListedObject* old = Listed(entry.parent)) std::erase(old->children, object);
  entry.parent = parent;
  if (RListedObject* now = Listed(parent)) now->children.push_back(object);
}

// Whether the lists were built from the object table as it is now (not
// cleared or loaded since) with the triggers it has now.
bool ListsAreCurrent() {
  return g_object_lists.table_generation == ObjectTableGeneration() &&
         g_object_lists.lists[kEventTypeTrigger].size() == size_t(std::max(GetTriggerCount(), 0));
}

// Brings the lists and pairs of a family up to date, members in the order
// AppendFamily gives (each after its parent). A chain's lists and partners
// are what each of its objects gives, so a member's are its own share joined
// with its parent's: the parent's are current once the parent is done, or
// when it is no member (its chain did not change). The member whose parent
// is the one outside the family takes that parent's partners fresh: its
// stored ones may still name members whose chains changed. A parent that is
// a member not yet done (only a cycle of parents could give one) leaves the
// member to a walk of its whole chain. Members are marked with the update's
// number, so telling members and done ones apart costs no search.
void RefreshFamily(const std::vector<int32_t>& family) {
  const uint64_t update = ++g_object_lists.updates;
  for (int32_t member : family)
    if (RListedObject* entry = Listed(member)) entry->member_of = update;
  for (int32_t member : family) {
    RListedObject* entry = Listed(member);
    if (!entry || entry->refreshed_in == update) continue;
    entry->refreshed_in = update;
    ++g_object_lists.slots_read;
    const RListedObject* parent = Listed(entry->parent);
    const bool parent_is_member = parent && parent->member_of == update;
    if (parent_is_member && parent->refreshed_in != update) {
      SetListed(member, ListsOf(member));
      SetPartners(member, PartnersOf(member));
      continue;
    }
    std::vector<int32_t> own_partners;
    AppendOwnPartners(member, *entry, own_partners);
    if (!parent) {
      SetListed(member, Joined(entry->own, {}));
      SetPartners(member, Joined(std::move(own_partners), {}));
    } else {
      std::vector<int32_t> fresh;
      if (!parent_is_member) fresh = PartnersOf(entry->parent);
      SetListed(member, Joined(entry->own, parent->listed));
      SetPartners(member, Joined(std::move(own_partners), parent_is_member ? parent->partners : fresh));
    }
  }
}

// Takes a deleted object out of everything; its children's chains now end
// with them.
void Forget(int32_t object) {
  RListedObject& entry = *Listed(object);
  SetListed(object, {});
  SetPartners(object, {});
  UnnameTargets(object, entry);
  Attach(object, entry, -1);
  for (int32_t child : entry.children) Listed(child)->parent = -1;
  g_object_lists.objects[size_t(object)].reset();
}

}  // namespace

void BuildEventObjectLists() {
  // Whatever changed the lists may have changed what each dispatch finds.
  InvalidateDispatchTable();
  RObjectListsState& s = g_object_lists;
  for (int32_t type = 0; type < kEventTypeCount; ++type)
    s.lists[size_t(type)].assign(size_t(std::max(HighestListedEventNumber(type) + 1, 0)), {});
  s.collision_pairs.clear();
  s.named_by.clear();
  s.objects.clear();
  const int32_t count = GetObjectCount();
  s.objects.resize(size_t(count));
  for (int32_t o = 0; o < count; ++o) {
    ++s.slots_read;
    const CObject* object = GetObject(o);
    if (!object) continue;
    s.objects[size_t(o)] = std::make_unique<RListedObject>();
    ReadOwnEvents(*object, *s.objects[size_t(o)]);
    NameTargets(o, *s.objects[size_t(o)]);
  }
  for (int32_t o = 0; o < count; ++o)
    if (RListedObject* entry = Listed(o)) Attach(o, *entry, ChainParent(*GetObject(o)));
  // Objects in increasing order: every list and the pairs come out sorted.
  for (int32_t o = 0; o < count; ++o) {
    RListedObject* entry = Listed(o);
    if (!entry) continue;
    entry->listed = ListsOf(o);
    for (TEventKey key : entry->listed) s.lists[size_t(TypeOf(key))][size_t(NumberOf(key))].push_back(o);
    entry->partners = PartnersOf(o);
    for (int32_t other : entry->partners)
      if (other >= o) s.collision_pairs.emplace_back(o, other);
  }
  s.table_generation = ObjectTableGeneration();
}

std::vector<int32_t> ObjectChanged(int32_t object) {
  RObjectListsState& s = g_object_lists;
  // Objects added without a word (only this one may be new) are read whole.
  const size_t count = size_t(std::max(GetObjectCount(), 0));
  const bool others_added = s.objects.size() < count && !(s.objects.size() + 1 == count && object == int32_t(count) - 1);
  if (!ListsAreCurrent() || others_added) {
    BuildEventObjectLists();
    std::vector<int32_t> all(static_cast<size_t>(GetObjectCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int32_t(i);
    return all;
  }
  InvalidateDispatchTable();
  if (object < 0 || size_t(object) >= count) return {};
  s.objects.resize(count);
  // Whatever inherits from it, as the chains were before the change.
  std::vector<int32_t> family;
  AppendFamily(object, family);
  if (family.empty()) family.push_back(object);
  const CObject* changed = GetObject(object);
  if (!changed) {
    if (Listed(object)) Forget(object);
    RefreshFamily(family);
    return family;
  }
  auto& slot = s.objects[size_t(object)];
  if (!slot) slot = std::make_unique<RListedObject>();
  UnnameTargets(object, *slot);
  ReadOwnEvents(*changed, *slot);
  NameTargets(object, *slot);
  Attach(object, *slot, ChainParent(*changed));
  RefreshFamily(family);
  return family;
}

std::vector<int32_t> EventObjectList(int32_t type, int32_t number) {
  if (type < 0 || type >= kEventTypeCount) return {};
  const auto& lists = g_object_lists.lists[size_t(type)];
  if (number < 0 || size_t(number) >= lists.size()) return {};
  return lists[size_t(number)];
}

std::vector<std::pair<int32_t, int32_t>> CollisionPairs() { return g_object_lists.collision_pairs; }

uint64_t ObjectListSlotsRead() { return g_object_lists.slots_read; }
