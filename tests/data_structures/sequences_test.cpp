// The stack, the queue and the list as the game's code uses them, and the
// list's sort checked against the insertion sort that defines it.
#include <random>
#include <string>
#include <vector>

#include "structures/data_structures.h"
#include "structures/sequences.h"
#include "script/random.h"
#include "tests/support/fixtures/ds_fixture.h"

namespace dstest {
namespace {

// Popping an empty stack yields real 0, and then ds_stack_empty gives 1 and the size 0, so 1*10+0
// is 10.
TEST_F(DsTest, StackAndQueueHandOutWholeValuesInTheirOrder) {
  Exec("s = ds_stack_create(); ds_stack_push(s, 1); ds_stack_push(s, 'two');");
  EXPECT_EQ(Text("return ds_stack_top(s);"), "two");
  EXPECT_EQ(Text("return ds_stack_pop(s);"), "two");
  EXPECT_EQ(Real("return ds_stack_pop(s);"), 1);
  EXPECT_EQ(Describe(Eval("return ds_stack_pop(s);")), Describe(RValue(0.0)));
  EXPECT_EQ(Real("return ds_stack_empty(s) * 10 + ds_stack_size(s);"), 10);
  Exec("q = ds_queue_create(); ds_queue_enqueue(q, 'first'); ");
  EXPECT_EQ(Text("return ds_queue_head(q) + ds_queue_tail(q);"), "firstfirst");
  Exec("ds_queue_enqueue(q, 2);");
  EXPECT_EQ(Text("return ds_queue_dequeue(q);"), "first");
  // The second dequeue gives 2 and the third, on the now empty queue, gives real 0; size 0 plus
  // empty 1 brings the sum to 3.
  EXPECT_EQ(Real("return ds_queue_dequeue(q) + ds_queue_dequeue(q) + ds_queue_size(q) + ds_queue_empty(q);"), 3);
  EXPECT_TRUE(TakeErrors().empty());
}

// The queue's string shows its whole storage: capacity in steps of 16 and
// slots that compaction left behind.
TEST_F(DsTest, QueueStringShowsEverySlotAndCompaction) {
  Exec("q = ds_queue_create(); ds_queue_enqueue(q, 7);");
  std::string one = Text("return ds_queue_write(q);");
  // After tag 201 come the tail, head and capacity, in the order the later check at offset 8 reads
  // them: tail 1, head 0, capacity 16. Then comes the single slot holding the enqueued 7.
  std::string expected = "C9000000" "01000000" "00000000" "10000000" "00000000" "0000000000001C40" "00000000";
  // The other 15 slots of the capacity of 16 are still written, each as real 0 with an empty
  // string.
  for (int i = 0; i < 15; ++i) expected += "00000000" "0000000000000000" "00000000";
  EXPECT_EQ(one, expected);

  Exec("ds_queue_clear(q); for (i = 1; i <= 40; i += 1) ds_queue_enqueue(q, i);"
       "for (i = 0; i < 20; i += 1) ds_queue_dequeue(q);");
  CDS_Queue copy;
  // Reading the written string into a separate queue shows the size without dequeuing from q.
  ASSERT_EQ(copy.ReadFromString(Text("return ds_queue_write(q);")), EReadResult::kRead);
  EXPECT_EQ(copy.Size(), 20);  // 20 is not above 40 div 2: no compaction yet
  // This dequeue moves the head to 21, leaving 19 values, fewer than half of 40. The live values
  // are then moved to the front.
  EXPECT_EQ(Real("return ds_queue_dequeue(q);"), 21);
  const std::string after = Text("return ds_queue_write(q);");
  // Tail 19, head 0, capacity 48; slots 0 to 18 hold 22..40, 19 to 39 still
  // 21..40 as before, 40 to 47 fresh.
  EXPECT_EQ(after.substr(8, 24), "13000000" "00000000" "30000000");
  CStream s;
  s.FromHexString(after);
  // Skips the four integers of the header (tag, tail, head, capacity), 4 bytes each.
  s.SetPosition(16);
  std::vector<double> slots;
  for (int i = 0; i < 48; ++i) {
    RValue v;
    ReadValue(s, v);
    slots.push_back(v.real);
  }
  for (int i = 0; i < 19; ++i) EXPECT_EQ(slots[size_t(i)], 22 + i) << i;
  for (int i = 19; i < 40; ++i) EXPECT_EQ(slots[size_t(i)], i + 1) << i;
  for (int i = 40; i < 48; ++i) EXPECT_EQ(slots[size_t(i)], 0) << i;
  // The head is 22 and the tail is 40, so 22*100+40 is 2240.
  EXPECT_EQ(Real("return ds_queue_head(q) * 100 + ds_queue_tail(q);"), 2240);
}

TEST_F(DsTest, CopiesAreSeparateAndSelfCopyChangesNothing) {
  Exec("a = ds_stack_create(); ds_stack_push(a, 'x'); b = ds_stack_create(); ds_stack_copy(b, a);"
       "ds_stack_push(b, 2); ds_stack_copy(a, a);");
  // a keeps its one value after copying onto itself, and b holds the copied 'x' plus 2, so 1*10+2
  // is 12.
  EXPECT_EQ(Real("return ds_stack_size(a) * 10 + ds_stack_size(b);"), 12);
  Exec("q = ds_queue_create(); ds_queue_enqueue(q, 1); r = ds_queue_create(); ds_queue_copy(r, q);");
  // Equal strings mean the copy carries the capacity and every slot, not just the live values.
  EXPECT_EQ(Text("return ds_queue_write(r);"), Text("return ds_queue_write(q);"));
}

TEST_F(DsTest, ListPositionsOutsideDoNothing) {
  Exec("l = ds_list_create(); ds_list_add(l, 'a'); ds_list_add(l, 'c');");
  // Inserting at 3 equals the size, so it appends 'd'. Positions 5 and -1 are ignored, and once
  // the list holds four values, 4 is out of range for replace and delete.
  Exec("ds_list_insert(l, 1, 'b'); ds_list_insert(l, 3, 'd'); ds_list_insert(l, 5, 'no'); ds_list_insert(l, -1, 'no');"
       "ds_list_replace(l, 4, 'no'); ds_list_delete(l, 4); ds_list_replace(l, 0, 'A');");
  EXPECT_EQ(Text("s = ''; for (i = 0; i < ds_list_size(l); i += 1) s += ds_list_find_value(l, i); return s;"), "Abcd");
  Exec("ds_list_delete(l, 0);");
  EXPECT_EQ(Text("return ds_list_find_value(l, 0);"), "b");
  // After the delete only three values remain, so position 3 reads as real 0.
  EXPECT_EQ(Describe(Eval("return ds_list_find_value(l, 3);")), Describe(RValue(0.0)));
  EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DsTest, ListFindUsesThePrecisionAndNeverMatchesAcrossKinds) {
  Exec("l = ds_list_create(); ds_list_add(l, 0.3); ds_list_add(l, 1); ds_list_add(l, 1);");
  EXPECT_EQ(Real("return ds_list_find_index(l, 0.30000001);"), 0);
  EXPECT_EQ(Real("return ds_list_find_index(l, '0.3');"), -1);
  // With two equal values, the lowest index is returned.
  EXPECT_EQ(Real("return ds_list_find_index(l, 1);"), 1);
}

TEST_F(DsTest, ListSortKeepsEqualValuesAscendingAndReversesThemDescending) {
  Exec("l = ds_list_create(); ds_list_add(l, 1); ds_list_add(l, 1.000000001);");
  Exec("ds_list_sort(l, 1);");
  EXPECT_EQ(Real("return ds_list_find_value(l, 0);"), 1);
  Exec("ds_list_sort(l, 0.4);");  // below 0.5: descending
  // Descending reverses values that compare equal, so the slightly larger one comes first.
  EXPECT_EQ(Real("return ds_list_find_value(l, 0);"), 1.000000001);
  Exec("ds_list_clear(l); ds_list_add(l, 'b'); ds_list_add(l, 3); ds_list_add(l, 'B'); ds_list_add(l, -1);"
       "ds_list_sort(l, 0.5);");
  const char* order = "s = ''; for (i = 0; i < 4; i += 1) s += string(ds_list_find_value(l, i)) + ' '; return s;";
  // Reals come before strings, and strings compare by bytes, so 'B' precedes 'b'.
  EXPECT_EQ(Text(order), "-1 3 B b ");
  Exec("ds_list_sort(l, 0);");
  EXPECT_EQ(Text(order), "b B 3 -1 ");
}

// The insertion sort that defines the list's order.
void InsertionSort(std::vector<RValue>& v, bool ascending) {
  // Descending swaps whenever the left value is not greater, so equal neighbours pass each other.
  // This is why equal values come out reversed.
  for (size_t i = 1; i < v.size(); ++i)
    for (size_t j = i; j >= 1 && (CompareValues(v[j - 1], v[j]) > 0) == ascending; --j) std::swap(v[j - 1], v[j]);
}

// Random lists, some with reals that chain into clusters wider than the
// precision (where equality is not transitive), sorted both ways.
TEST_F(DsTest, ListSortMatchesInsertionSort) {
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    // In odd rounds the reals step 0.4e-8 apart, so each neighbour compares equal within the
    // precision while the ends of a chain do not.
    const bool chains = round % 2 == 1;
    std::vector<RValue> values;
    const int n = 1 + int(rng() % 300);
    for (int i = 0; i < n; ++i) {
      const unsigned pick = rng() % 10;
      if (pick == 0) values.emplace_back(std::string(1, char('a' + rng() % 3)));
      else if (chains) values.emplace_back(1.0 + double(rng() % 20) * 0.4e-8);
      else values.emplace_back(double(rng() % 50) + (rng() % 2) * 0.5e-8);
    }
    for (bool ascending : {true, false}) {
      // A fresh list is built for each direction, so each sort starts from the unsorted values.
      CDS_List list;
      for (const RValue& v : values) list.Add(v);
      list.Sort(ascending);
      std::vector<RValue> expected = values;
      InsertionSort(expected, ascending);
      for (int i = 0; i < n; ++i) {
        RValue got;
        list.FindValue(i, got);
        ASSERT_EQ(Describe(got), Describe(expected[size_t(i)])) << round << " at " << i;
      }
    }
  }
}

TEST_F(DsTest, ShuffleDrawsSixteenNumbersPerValue) {
  for (int n : {1, 5}) {
    SetRandomSeed(99);
    CDS_List list;
    for (int i = 0; i < n; ++i) list.Add(RValue(double(i)));
    list.Shuffle();
    uint32_t seed = 99;
    // The expected seed steps the same recurrence 16 times per value, with unsigned 32-bit
    // wraparound.
    for (int i = 0; i < 16 * n; ++i) seed = seed * 134775813u + 1u;
    EXPECT_EQ(GetRandomSeed(), seed) << n;
  }
  // The same seed shuffles into the same order.
  const char* shuffled = "random_set_seed(4); ds_list_shuffle(l); s = ''; for (i = 0; i < 10; i += 1)"
                         " s += string(ds_list_find_value(l, i)); return s;";
  // m keeps the unshuffled 0..9, so that l can be restored before the second shuffle.
  Exec("l = ds_list_create(); for (i = 0; i < 10; i += 1) ds_list_add(l, i); m = ds_list_create(); ds_list_copy(m, l);");
  const std::string first = Text(shuffled);
  Exec("ds_list_copy(l, m);");
  EXPECT_EQ(Text(shuffled), first);
  // The shuffle must have moved at least one value, or matching the same seed would prove nothing.
  EXPECT_NE(first, "0123456789");
}

}  // namespace
}  // namespace dstest
