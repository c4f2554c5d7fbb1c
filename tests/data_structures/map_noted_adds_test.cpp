// The map notes adds of real keys and puts them in place only when an
// operation needs the order. Random runs of adds in bursts, lookups,
// deletes, walks and precision changes are checked step by step against the
// plain array, which puts every add in place at once; the same check is
// shown to catch maps that put noted adds in place the wrong way.
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "structures/data_structures.h"
#include "structures/maps.h"
#include "tests/data_structures/flat_map.h"
#include "tests/support/fixtures/ds_fixture.h"

namespace dstest {
namespace {

using RKeyMaker = std::function<RValue(std::mt19937&)>;

// The precision for a scope.
class CPrecisionFor {
 public:
  explicit CPrecisionFor(double precision) : saved_(DataStructurePrecision()) { SetDataStructurePrecision(precision); }
  ~CPrecisionFor() { SetDataStructurePrecision(saved_); }

 private:
  double saved_;
};

// A model map that keeps adds aside and puts them into the plain array at
// the next other operation, the way fault says.
class CLateMap {
 public:
  enum class EFault {
    kNone,                // each add in its turn, at the precision it was made at
    kPrecisionOfPlacing,  // each add in its turn, at the precision of the placing
    kEqualKeysReversed,   // each add before the pairs with an equal key
  };
  explicit CLateMap(EFault fault) : fault_(fault) {}

  void Add(const RValue& key, const RValue& value) { waiting_.push_back({key, value, DataStructurePrecision()}); }
  void Delete(const RValue& key) { Placed().Delete(key); }
  bool Exists(const RValue& key) { return Placed().Lookup(key) >= 0; }
  void FindValue(const RValue& key, RValue& out) {
    const int32_t i = Placed().Lookup(key);
    out = i >= 0 ? flat_.values[size_t(i)] : RValue(0.0);
  }
  void FindPrevious(const RValue& key, RValue& out) {
    const int32_t i = Placed().FirstAtLeast(key, 0, flat_.Count() - 1);
    KeyAt(i < 0 ? flat_.Count() - 1 : i - 1, out);
  }
  void FindNext(const RValue& key, RValue& out) { KeyAt(Placed().LastAtMost(key, 0, flat_.Count() - 1) + 1, out); }
  void FindFirst(RValue& out) { KeyAt(Placed().Count() > 0 ? 0 : -1, out); }
  void FindLast(RValue& out) { KeyAt(Placed().Count() - 1, out); }
  std::string WriteToString() { return Placed().Written(); }
  int32_t Size() const { return flat_.Count() + static_cast<int32_t>(waiting_.size()); }

 private:
  struct RWaiting {
    RValue key, value;
    double precision;
  };
  RFlatMap& Placed() {
    for (const RWaiting& w : waiting_) {
      if (fault_ == EFault::kPrecisionOfPlacing) {
        flat_.Add(w.key, w.value);
        continue;
      }
      const CPrecisionFor at_its_time(w.precision);
      if (fault_ == EFault::kNone) {
        flat_.Add(w.key, w.value);
      } else {
        const int32_t i = flat_.FirstAtLeast(w.key, 0, flat_.Count() - 1);
        const int32_t p = i < 0 ? flat_.Count() : i;
        flat_.keys.insert(flat_.keys.begin() + p, w.key);
        flat_.values.insert(flat_.values.begin() + p, w.value);
      }
    }
    waiting_.clear();
    return flat_;
  }
  void KeyAt(int32_t i, RValue& out) const {
    out = i >= 0 && i < flat_.Count() ? flat_.keys[size_t(i)] : RValue(0.0);
  }

  EFault fault_;
  RFlatMap flat_;
  std::vector<RWaiting> waiting_;
};

// Runs random operations on map and on the plain array from the same seed;
// gives the first operation whose answers differ, empty when none does.
// Adds come in bursts, so that many wait at once, and the precision changes
// between them.
template <class M>
std::string FirstDifference(M& map, const RKeyMaker& make_key, uint32_t seed, int operations = 700) {
  static const double precisions[] = {1e-8, 0.3, 1e-8, 0.0, 0.1, 2.0, 1e-8, 0.25};
  std::mt19937 rng(seed);
  RFlatMap flat;
  auto key_at = [&](int32_t i) { return i >= 0 && i < flat.Count() ? flat.keys[size_t(i)] : RValue(0.0); };
  for (int op = 0; op < operations; ++op) {
    const std::string where = "operation " + std::to_string(op);
    const unsigned roll = rng() % 100;
    const RValue k = make_key(rng);
    RValue got;
    if (roll < 50) {
      for (unsigned n = 1 + rng() % 12; n > 0; --n) {
        const RValue key = n == 1 ? k : make_key(rng);
        const RValue value(double(op * 100 + int(n)));
        map.Add(key, value);
        flat.Add(key, value);
        if (rng() % 40 == 0) SetDataStructurePrecision(precisions[rng() % std::size(precisions)]);
      }
    } else if (roll < 56) {
      SetDataStructurePrecision(precisions[rng() % std::size(precisions)]);
    } else if (roll < 58) {
      // A copy, made while adds may be waiting, goes on in the map's place.
      if constexpr (std::is_same_v<M, CDS_Map>) {
        CDS_Map copy;
        copy.Assign(&map);
        map.Clear();
        map.Assign(&copy);
      }
    } else if (roll < 72) {
      const int32_t i = flat.Lookup(k);
      if (map.Exists(k) != (i >= 0)) return where + ": exists";
      map.FindValue(k, got);
      if (Describe(got) != Describe(i >= 0 ? flat.values[size_t(i)] : RValue(0.0))) return where + ": find value";
    } else if (roll < 80) {
      map.Delete(k);
      flat.Delete(k);
    } else if (roll < 86) {
      map.FindPrevious(k, got);
      const int32_t p = flat.FirstAtLeast(k, 0, flat.Count() - 1);
      if (Describe(got) != Describe(key_at(p < 0 ? flat.Count() - 1 : p - 1))) return where + ": find previous";
    } else if (roll < 92) {
      map.FindNext(k, got);
      if (Describe(got) != Describe(key_at(flat.LastAtMost(k, 0, flat.Count() - 1) + 1))) return where + ": find next";
    } else if (roll < 98) {
      map.FindFirst(got);
      if (Describe(got) != Describe(key_at(flat.Count() > 0 ? 0 : -1))) return where + ": find first";
      map.FindLast(got);
      if (Describe(got) != Describe(key_at(flat.Count() - 1))) return where + ": find last";
    } else {
      if (map.WriteToString() != flat.Written()) return where + ": string form";
    }
    if (map.Size() != flat.Count()) return where + ": size";
  }
  return map.WriteToString() == flat.Written() ? "" : "the string form at the end";
}

struct RKeyRound {
  const char* name;
  RKeyMaker make_key;
};

const RKeyRound kRounds[] = {
    {"whole numbers, many equal", [](std::mt19937& r) { return RValue(double(r() % 400)); }},
    {"few whole numbers, each many times", [](std::mt19937& r) { return RValue(double(r() % 12)); }},
    {"whole numbers, a few with a neighbour 0.5e-8 away",
     [](std::mt19937& r) { return RValue(double(r() % 300) + (r() % 10 == 0 ? 0.5e-8 : 0.0)); }},
    {"whole numbers from small to far apart, a few negative or past 2^30",
     [](std::mt19937& r) {
       const unsigned roll = r() % 20;
       if (roll == 0) return RValue(-double(r() % 50));
       if (roll == 1) return RValue(1073741824.0 + double(r() % 3) - 1);
       if (roll == 2) return RValue(double(r() % 5000000));
       return RValue(double(r() % 100));
     }},
    {"quarters, neighbours at precision 0.3 and 2",
     [](std::mt19937& r) { return RValue(double(r() % 600) * 0.25 - 20); }},
    {"strings, each made anew, many equal, among whole numbers",
     [](std::mt19937& r) {
       return r() % 4 == 0 ? RValue(double(r() % 30)) : RValue("s" + std::to_string(r() % 40));
     }},
    {"strings, zeros of both signs, infinities, huge reals",
     [](std::mt19937& r) {
       static const double inf = std::numeric_limits<double>::infinity();
       static const RValue keys[] = {RValue(0.0), RValue(-0.0), RValue(inf), RValue(-inf), RValue(1e300),
                                     RValue(-3e15), RValue("a"), RValue("")};
       return r() % 2 == 0 ? RValue(double(r() % 60) - 30) : keys[r() % std::size(keys)];
     }},
};

TEST_F(DsTest, MapWithNotedAddsAnswersAsThePlainArrayAtEveryStep) {
  for (const RKeyRound& round : kRounds) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      CDS_Map map;
      EXPECT_EQ(FirstDifference(map, round.make_key, seed), "") << round.name << ", seed " << seed;
    }
  }
}

// The check above catches a map that puts noted adds in place at the
// precision of the placing, or puts an add before its equal keys, while a
// model that does it right passes.
TEST_F(DsTest, TheStepByStepCheckCatchesAWrongPlacingOfNotedAdds) {
  const struct {
    CLateMap::EFault fault;
    const RKeyRound& round;
    bool caught;
  } cases[] = {
      {CLateMap::EFault::kNone, kRounds[4], false},
      {CLateMap::EFault::kNone, kRounds[0], false},
      {CLateMap::EFault::kPrecisionOfPlacing, kRounds[4], true},
      {CLateMap::EFault::kEqualKeysReversed, kRounds[0], true},
  };
  for (const auto& c : cases) {
    CLateMap model(c.fault);
    EXPECT_EQ(!FirstDifference(model, c.round.make_key, 5).empty(), c.caught) << c.round.name;
  }
}

// Adds made at one precision keep the order they had then after a change.
TEST_F(DsTest, MapPlacesAddsByThePrecisionOfTheirTime) {
  Exec("ds_set_precision(0.1); m = ds_map_create(); ds_map_add(m, 1.5, 'a'); ds_map_add(m, 1, 'b');"
       " ds_set_precision(1);");
  EXPECT_EQ(Real("return ds_map_find_first(m);"), 1);
  EXPECT_EQ(Text("return ds_map_find_value(m, 1.5);"), "b");
  // At precision 1 the next add of 1.2 equals both and goes after them.
  Exec("ds_map_add(m, 1.2, 'c');");
  EXPECT_EQ(Real("return ds_map_find_last(m);"), 1.2);
}

}  // namespace
}  // namespace dstest
