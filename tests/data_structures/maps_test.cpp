// The map and the priority queue as the game's code uses them, and the map's
// blocked storage checked against one plain array searched by the same
// bisection, where keys that chain within the precision make the probes'
// places decide the answers.
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "structures/data_structures.h"
#include "structures/maps.h"
#include "tests/data_structures/flat_map.h"
#include "tests/support/fixtures/ds_fixture.h"

namespace dstest {
namespace {

TEST_F(DsTest, MapKeepsEqualKeysInTheOrderAdded) {
  Exec("m = ds_map_create(); ds_map_add(m, 5, 10); ds_map_add(m, 5, 20);");
  EXPECT_EQ(Real("return ds_map_size(m) * 100 + ds_map_find_value(m, 5);"), 210);
  Exec("ds_map_replace(m, 5, 11);");
  EXPECT_EQ(Real("return ds_map_find_value(m, 5);"), 11);
  Exec("ds_map_delete(m, 5);");
  EXPECT_EQ(Real("return ds_map_find_value(m, 5);"), 20);
  Exec("ds_map_replace(m, 6, 1); ds_map_delete(m, 6);");
  EXPECT_EQ(Real("return ds_map_size(m);"), 1);
  Exec("ds_map_add(m, 1, 'one');");
  EXPECT_EQ(Real("return ds_map_exists(m, 1.000000001) + ds_map_exists(m, 1.1) * 10;"), 1);
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DsTest, MapWalksKeysInOrderRealsBeforeStrings) {
  Exec("m = ds_map_create(); ds_map_add(m, 'key', 0); ds_map_add(m, 2, 0); ds_map_add(m, 1, 0);");
  EXPECT_EQ(Text("return ds_map_find_next(m, 2);"), "key");
  EXPECT_EQ(Real("return ds_map_find_previous(m, 'key');"), 2);
  EXPECT_EQ(Describe(Eval("return ds_map_find_previous(m, 1);")), Describe(RValue(0.0)));
  EXPECT_EQ(Real("return ds_map_find_next(m, 0);"), 1);
  EXPECT_EQ(Real("return ds_map_find_previous(m, 100);"), 2);
  EXPECT_EQ(Describe(Eval("return ds_map_find_next(m, 'key');")), Describe(RValue(0.0)));
  EXPECT_EQ(Real("return ds_map_find_first(m);"), 1);
  EXPECT_EQ(Text("return ds_map_find_last(m);"), "key");
  Exec("e = ds_map_create();");
  EXPECT_EQ(Describe(Eval("return ds_map_find_first(e);")), Describe(Eval("return ds_map_find_last(e);")));
  // The string form holds the keys in order, then the values.
  Exec("ds_map_clear(m); ds_map_add(m, 'b', 1); ds_map_add(m, 'a', 2);");
  EXPECT_EQ(Text("return ds_map_write(m);"),
            "91010000" "02000000"
            "01000000" "0000000000000000" "01000000" "61"
            "01000000" "0000000000000000" "01000000" "62"
            "00000000" "0000000000000040" "00000000"
            "00000000" "000000000000F03F" "00000000");
}

// A map read with its keys out of order keeps that order; lookups then run
// the bisection over it as it stands.
TEST_F(DsTest, MapReadKeepsTheStringsOrder) {
  CStream s;
  s.WriteInteger(401);
  s.WriteInteger(3);
  for (double k : {3.0, 1.0, 2.0}) WriteValue(s, RValue(k));
  for (double v : {30.0, 10.0, 20.0}) WriteValue(s, RValue(v));
  Exec("m = ds_map_create(); ds_map_read(m, '" + s.ToHexString() + "');");
  EXPECT_EQ(Real("return ds_map_find_first(m);"), 3);
  // Slot 0 (key 3) does not come before 1, so the search stops there.
  EXPECT_EQ(Real("return ds_map_exists(m, 1);"), 0);
  EXPECT_EQ(Real("return ds_map_find_value(m, 3);"), 30);
  EXPECT_EQ(Text("return ds_map_write(m);"), s.ToHexString());
}

TEST_F(DsTest, MapMatchesOnePlainArrayThroughManyBlocks) {
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round) {
    CDS_Map map;
    RFlatMap flat;
    // Even rounds: keys that chain within the precision; odd: spread keys
    // and strings.
    auto key = [&]() -> RValue {
      if (round % 2 == 0) return RValue(double(rng() % 400) * 0.3e-8);
      if (rng() % 4 == 0) return RValue("k" + std::to_string(rng() % 500));
      return RValue(double(rng() % 3000));
    };
    for (int op = 0; op < 3000; ++op) {
      const RValue k = key();
      const unsigned what = rng() % 10;
      if (what < 6) {
        const RValue v{double(op)};
        map.Add(k, v);
        flat.Add(k, v);
      } else if (what < 8) {
        map.Delete(k);
        flat.Delete(k);
      } else {
        RValue got, prev, next;
        map.FindValue(k, got);
        const int32_t i = flat.Lookup(k);
        ASSERT_EQ(Describe(got), Describe(i >= 0 ? flat.values[size_t(i)] : RValue(0.0))) << op;
        map.FindPrevious(k, prev);
        int32_t p = flat.FirstAtLeast(k, 0, flat.Count() - 1);
        p = p < 0 ? flat.Count() - 1 : p - 1;
        ASSERT_EQ(Describe(prev), Describe(p >= 0 ? flat.keys[size_t(p)] : RValue(0.0))) << op;
        map.FindNext(k, next);
        const int32_t n = flat.LastAtMost(k, 0, flat.Count() - 1) + 1;
        ASSERT_EQ(Describe(next), Describe(n < flat.Count() ? flat.keys[size_t(n)] : RValue(0.0))) << op;
      }
      ASSERT_EQ(map.Size(), flat.Count());
    }
    ASSERT_EQ(map.WriteToString(), flat.Written()) << round;
  }
}

// The map's index by exact real key answers lookups only while it agrees
// with the bisection. Rounds of random operations, each with its own keys
// and the precision changing between operations, against the plain array:
// exact duplicates, neighbours that turn equal as the precision grows, zeros
// of both signs, infinities and strings. Copies and read-back strings must
// keep answering the same.
TEST_F(DsTest, MapLookupsAgreeWithThePlainArrayWhileThePrecisionChanges) {
  static constexpr double inf = std::numeric_limits<double>::infinity();
  struct RRound {
    const char* name;
    RValue (*key)(std::mt19937&);
  };
  const RRound rounds[] = {
      {"whole reals, many equal", [](std::mt19937& r) { return RValue(double(r() % 700)); }},
      {"neighbours 0.4e-8 apart",
       [](std::mt19937& r) { return RValue(double(r() % 300) + double(r() % 3) * 0.4e-8); }},
      {"zeros, infinities, strings",
       [](std::mt19937& r) {
         static const RValue keys[] = {RValue(0.0), RValue(-0.0), RValue(inf), RValue(-inf), RValue(1.0),
                                       RValue(-1.0), RValue(1e300), RValue("a"), RValue("")};
         return r() % 3 == 0 ? RValue(double(r() % 50) - 25) : keys[r() % std::size(keys)];
       }},
      {"reals and strings spread",
       [](std::mt19937& r) {
         return r() % 3 == 0 ? RValue("k" + std::to_string(r() % 400)) : RValue(double(r() % 5000) * 0.25);
       }},
  };
  const double precisions[] = {1e-8, 0.0, 0.3, 1e-8, 1.5, 1e-8};
  std::mt19937 rng(23);
  for (const RRound& round : rounds) {
    CDS_Map map;
    RFlatMap flat;
    auto value_at = [&](int32_t i) { return i >= 0 ? flat.values[size_t(i)] : RValue(0.0); };
    auto key_at = [&](int32_t i) { return i >= 0 && i < flat.Count() ? flat.keys[size_t(i)] : RValue(0.0); };
    for (int op = 0; op < 7200; ++op) {
      if (op % 1200 == 0) SetDataStructurePrecision(precisions[op / 1200]);
      const RValue k = round.key(rng);
      const unsigned what = rng() % 20;
      const std::string where = std::string(round.name) + ", op " + std::to_string(op);
      if (what < 9) {
        const RValue v{double(op)};
        map.Add(k, v);
        flat.Add(k, v);
      } else if (what < 13) {
        map.Delete(k);
        flat.Delete(k);
      } else if (what < 14) {
        map.Replace(k, RValue("r" + std::to_string(op)));
        const int32_t i = flat.Lookup(k);
        if (i >= 0) flat.values[size_t(i)] = RValue("r" + std::to_string(op));
      } else if (what < 15 && op % 10 == 0) {
        // Now and then a copy, and a map read back from the written string, go on in
        // its place.
        CDS_Map copy;
        if (rng() % 2) {
          copy.Assign(&map);
        } else {
          ASSERT_EQ(copy.ReadFromString(map.WriteToString()), EReadResult::kRead) << where;
        }
        map.Clear();
        map.Assign(&copy);
      } else {
        RValue got, prev, next;
        const int32_t i = flat.Lookup(k);
        ASSERT_EQ(map.Exists(k), i >= 0) << where;
        map.FindValue(k, got);
        ASSERT_EQ(Describe(got), Describe(value_at(i))) << where;
        map.FindPrevious(k, prev);
        const int32_t p = flat.FirstAtLeast(k, 0, flat.Count() - 1);
        ASSERT_EQ(Describe(prev), Describe(key_at(p < 0 ? flat.Count() - 1 : p - 1))) << where;
        map.FindNext(k, next);
        ASSERT_EQ(Describe(next), Describe(key_at(flat.LastAtMost(k, 0, flat.Count() - 1) + 1))) << where;
      }
      ASSERT_EQ(map.Size(), flat.Count()) << where;
    }
    RValue first, last;
    map.FindFirst(first);
    map.FindLast(last);
    EXPECT_EQ(Describe(first), Describe(key_at(0))) << round.name;
    EXPECT_EQ(Describe(last), Describe(key_at(flat.Count() - 1))) << round.name;
    EXPECT_EQ(map.WriteToString(), flat.Written()) << round.name;
  }
}

TEST_F(DsTest, PriorityQueueTakesTheLowestSlotAmongEquals) {
  Exec("p = ds_priority_create(); ds_priority_add(p, 'a', 5); ds_priority_add(p, 'b', 5); ds_priority_add(p, 'c', 1);");
  EXPECT_EQ(Text("return ds_priority_delete_max(p);"), "a");
  EXPECT_EQ(Text("return ds_priority_find_max(p);"), "b");  // c moved into a's slot
  EXPECT_EQ(Text("return ds_priority_delete_min(p);"), "c");
  Exec("ds_priority_clear(p); ds_priority_add(p, 'real', 1000); ds_priority_add(p, 'text', 'z');");
  EXPECT_EQ(Text("return ds_priority_find_max(p);"), "text");
  Exec("ds_priority_clear(p); ds_priority_add(p, 'low', 2); ds_priority_add(p, 'high', 2.000000001);");
  EXPECT_EQ(Text("return ds_priority_find_min(p) + ds_priority_find_max(p);"), "lowlow");
  Exec("ds_priority_clear(p);");
  for (const char* empty : {"ds_priority_find_min(p)", "ds_priority_delete_min(p)", "ds_priority_find_max(p)",
                            "ds_priority_delete_max(p)", "ds_priority_find_priority(p, 1)"})
    EXPECT_EQ(Describe(Eval(std::string("return ") + empty + ";")), Describe(RValue(0.0))) << empty;
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DsTest, PriorityChangesAndDeletesTheFirstMatchingValue) {
  Exec("p = ds_priority_create(); ds_priority_add(p, 'v', 1); ds_priority_add(p, 'w', 2); ds_priority_add(p, 'v', 3);");
  Exec("ds_priority_change_priority(p, 'v', 9); ds_priority_change_priority(p, 'none', 9);"
       " ds_priority_delete_value(p, 'none');");
  EXPECT_EQ(Real("return ds_priority_find_priority(p, 'v');"), 9);
  Exec("ds_priority_delete_value(p, 'v');");  // the last pair moves into slot 0
  EXPECT_EQ(Real("return ds_priority_find_priority(p, 'v') * 10 + ds_priority_size(p);"), 32);
  // Priorities, then values, in storage order.
  EXPECT_EQ(Text("return ds_priority_write(p);"),
            "F5010000" "02000000"
            "00000000" "0000000000000840" "00000000"
            "00000000" "0000000000000040" "00000000"
            "01000000" "0000000000000000" "01000000" "76"
            "01000000" "0000000000000000" "01000000" "77");
}

}  // namespace
}  // namespace dstest
