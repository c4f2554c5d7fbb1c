// The n-th instance not marked destroyed in one of a room's lists, and how
// many such instances a list holds, without walking the list from its start
// at every call. A few walks remember where they stopped: the entry the
// cursor stands on with the number of live entries before it, and how many
// entries from the start were counted with the live ones among them. A loop
// asking for n, n + 1, n + 2, ... then costs what it visits.
//
// A walk holds only while it hears of every change to what it counted:
// - entries appended at the end of a list are counted when next asked;
// - an instance marked destroyed (CInstance::MarkDestroyed, the one way a
//   game sets the mark) is told with its place in each walked list (Marked);
// - any other change to a list (entries taken out, the order changed, the
//   lists built anew) forgets every walk (Forget).
// Marks are counted process-wide; a mark the walks were not told of (an
// instance of a room that was not current) shows as a count they did not
// hear, and they start again from the lists' starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;

class CLiveWalks {
 public:
  // Where a marked instance stands in a target's list, when not at an index.
  static constexpr int32_t kNotListed = -1;
  static constexpr int32_t kPlaceUnknown = -2;

  // The n-th live entry of the target's list, or none; marks is the
  // process-wide count of destroyed marks.
  CInstance* Find(int32_t target, const std::vector<CInstance*>& list, int32_t n, uint64_t marks);
  // The number of live entries of the target's list.
  int32_t Count(int32_t target, const std::vector<CInstance*>& list, uint64_t marks);
  // An instance of the lists was marked destroyed, bringing the count of
  // marks to marks; place(target) gives its index in that target's list, or
  // kNotListed, or kPlaceUnknown (the walk of that target is forgotten).
  template <class Place>
  void Marked(uint64_t marks, Place place);
  void Forget();
  // Whether any walk is kept (a mark then needs its places).
  bool Walking() const;

 private:
  struct RWalk {
    bool used = false;
    int32_t target = 0;
    uint64_t last_use = 0;
    // The cursor: the entry it stands on (at the list's size: past its
    // end), that entry, and the live entries before it.
    int32_t at = 0;
    const CInstance* at_entry = nullptr;
    int32_t live_before = 0;
    // The entries counted from the start, and the live ones among them.
    int32_t counted = 0;
    int32_t live = 0;
  };
  // The target's walk, started anew when it has none or the list no longer
  // bears it out.
  RWalk& WalkOf(int32_t target, const std::vector<CInstance*>& list, uint64_t marks);

  // Enough for a loop over one list inside a loop over another, with their
  // counts.
  std::array<RWalk, 4> walks_;
  uint64_t heard_ = 0;
  uint64_t uses_ = 0;
  size_t last_ = 0;
};

template <class Place>
void CLiveWalks::Marked(uint64_t marks, Place place) {
  const bool heard_all = marks == heard_ + 1;
  heard_ = marks;
  if (!heard_all) return Forget();
  for (RWalk& w : walks_) {
    if (!w.used) continue;
    const int32_t j = place(w.target);
    if (j == kNotListed) continue;
    if (j < 0) {
      w = RWalk{};
      continue;
    }
    if (j < w.at) --w.live_before;
    if (j < w.counted) --w.live;
  }
}
