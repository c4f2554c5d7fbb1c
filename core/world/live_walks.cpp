#include "core/world/live_walks.h"

#include "core/world/instance.h"

namespace {

bool Live(const CInstance* inst) { return !inst->marked_destroyed; }

}  // namespace

bool CLiveWalks::Walking() const {
  for (const RWalk& w : walks_)
    if (w.used) return true;
  return false;
}

void CLiveWalks::Forget() {
  for (RWalk& w : walks_) w = RWalk{};
}

CLiveWalks::RWalk& CLiveWalks::WalkOf(int32_t target, const std::vector<CInstance*>& list, uint64_t marks) {
  if (marks != heard_) {
    Forget();
    heard_ = marks;
  }
  const int32_t size = int32_t(list.size());
  // A loop asks for the same target over and over: the walk used last first.
  RWalk* walk = walks_[last_].used && walks_[last_].target == target ? &walks_[last_] : nullptr;
  for (size_t k = 0; walk == nullptr && k < walks_.size(); ++k)
    if (walks_[k].used && walks_[k].target == target) walk = &walks_[k];
  // The list only grows between the changes the walk is told of: anything
  // else means a change it missed, and it starts again.
  const auto holds = [&](const RWalk& w) {
    return w.at <= size && w.counted <= size &&
           (w.at_entry == nullptr || (w.at < size && list[size_t(w.at)] == w.at_entry));
  };
  if (walk == nullptr || !holds(*walk)) {
    if (walk == nullptr) {
      walk = &walks_[0];
      for (RWalk& w : walks_)
        if (!w.used || w.last_use < walk->last_use) walk = &w;
    }
    *walk = RWalk{};
    walk->used = true;
    walk->target = target;
    walk->at_entry = size > 0 ? list[0] : nullptr;
  }
  walk->last_use = ++uses_;
  last_ = size_t(walk - walks_.data());
  return *walk;
}

CInstance* CLiveWalks::Find(int32_t target, const std::vector<CInstance*>& list, int32_t n, uint64_t marks) {
  if (n < 0) return nullptr;
  RWalk& w = WalkOf(target, list, marks);
  const int32_t size = int32_t(list.size());
  const auto stop = [&](int32_t i, int32_t before) {
    w.at = i;
    w.live_before = before;
    w.at_entry = i < size ? list[size_t(i)] : nullptr;
    // A loop asks for the next one soon: its mark is on its way meanwhile.
    if (i + 1 < size) PrefetchMark(list[size_t(i + 1)]);
    return i < size ? list[size_t(i)] : nullptr;
  };
  int32_t i = w.at, before = w.live_before;
  // Behind the cursor: back from it, or from the start when that is nearer.
  if (n < before && before - n > n) i = before = 0;
  // Back to the live entry with n live entries before it, where the walk
  // below takes it. The cursor has exactly live_before live entries before
  // it (a mark there is told, any other change there forgets the walk), so
  // the entry is met before the list's start; i > 0 only keeps the index in
  // the list.
  while (before > n && i > 0)
    if (Live(list[size_t(--i)])) --before;
  for (; i < size; ++i) {
    if (!Live(list[size_t(i)])) continue;
    if (before == n) return stop(i, before);
    ++before;
  }
  // The whole list was seen: its live count comes with it.
  w.counted = size;
  w.live = before;
  return stop(size, before);
}

int32_t CLiveWalks::Count(int32_t target, const std::vector<CInstance*>& list, uint64_t marks) {
  RWalk& w = WalkOf(target, list, marks);
  const int32_t size = int32_t(list.size());
  for (; w.counted < size; ++w.counted) w.live += Live(list[size_t(w.counted)]) ? 1 : 0;
  return w.live;
}
