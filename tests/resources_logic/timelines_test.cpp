/*
 * Checks time lines: a round trip through the time-line section writer and loader, how added and
 * deleted moments keep their steps sorted with their events, and the two searches that find a
 * moment around a position. The round trip also checks the table functions that read, add and
 * delete the loaded time lines.
 */
#include <gtest/gtest.h>

#include "core/resources/timeline.h"
#include "core/resources/timeline_table.h"
#include "tests/support/fixtures/logic_fixtures.h"

namespace {

std::vector<int32_t> Steps(const CTimeLine& t) { return t.steps; }

TEST(TimeLineSection, RoundTripKeepsMomentsNamesAndEmptySlots) {
  auto t = std::make_shared<CTimeLine>();
  t->AddMoment(0);
  t->AddMoment(30);
  AddAction(*t->GetMomentEvent(1), CodeAction("instance_create(0, 0, obj);"));
  CStream s = Written([&](CStream& w) {
    // The first entry is written as missing. The loader still keeps its slot, so the count is 2,
    // slot 0 does not exist and its name reads "<undefined>".
    WriteTimeLinesSection(w, {Missing<CTimeLine>(), Entry("tl_intro", t)});
  });
  ASSERT_TRUE(LoadTimeLines(s));
  ASSERT_EQ(GetTimeLineCount(), 2);
  EXPECT_FALSE(TimeLineExists(0));
  EXPECT_EQ(GetTimeLineName(0), "<undefined>");
  EXPECT_EQ(FindTimeLineByName("tl_intro"), 1);
  const CTimeLine* r = GetTimeLine(1);
  EXPECT_EQ(Steps(*r), (std::vector<int32_t>{0, 30}));
  EXPECT_EQ(r->GetMomentEvent(0)->ActionCount(), 0);
  EXPECT_EQ(r->GetMomentEvent(1)->GetAction(0)->argument_texts[0], "instance_create(0, 0, obj);");
  // The new time line goes after the two loaded slots, so its index is 2 and its default name
  // carries that index.
  EXPECT_EQ(AddTimeLine(), 2);
  EXPECT_EQ(GetTimeLineName(2), "__newtimeline2");
  EXPECT_TRUE(DeleteTimeLine(1));
  EXPECT_EQ(FindTimeLineByName("tl_intro"), -1);
}

TEST(TimeLineMoments, AddAndDeleteKeepStepsAscendingAndEventsWithTheirSteps) {
  CTimeLine t;
  for (int32_t step : {10, 5, 7}) t.AddMoment(step);
  // Steps added as 10, 5, 7 come back in ascending order, so indexes follow steps rather than the
  // order of adding.
  EXPECT_EQ(Steps(t), (std::vector<int32_t>{5, 7, 10}));
  AddAction(*t.GetMomentEvent(t.FindMoment(10)), CodeAction("late"));
  t.AddMoment(10);  // an existing step keeps its moment and actions
  EXPECT_EQ(t.MomentCount(), 3);
  EXPECT_EQ(t.GetMomentEvent(2)->ActionCount(), 1);
  t.DeleteMoment(7);
  t.DeleteMoment(8);  // no such step: nothing happens
  // Deleting step 7 moves step 10 from index 2 to index 1, and its action moves with it.
  EXPECT_EQ(Steps(t), (std::vector<int32_t>{5, 10}));
  EXPECT_EQ(t.GetMomentEvent(1)->ActionCount(), 1);
  // Out-of-range indexes give step 0 and a null event rather than failing.
  EXPECT_EQ(t.GetMomentStep(5), 0);
  EXPECT_EQ(t.GetMomentEvent(-1), nullptr);
}

TEST(TimeLineMoments, SearchesAroundAPosition) {
  CTimeLine empty;
  // An empty time line gives -1 from both searches, although past the end of a non-empty one the
  // forward search gives the moment count.
  EXPECT_EQ(empty.FirstMomentAtOrAfter(0), -1);
  EXPECT_EQ(empty.LastMomentAtOrBefore(0), -1);
  CTimeLine t;
  t.AddMoment(0);
  t.AddMoment(3);
  struct Case {
    double position;
    int32_t first_at_or_after, last_at_or_before;
  };
  // With steps 0 and 3 at indexes 0 and 1: position 2.5 lies between them (1, 0); position 4 is
  // past the end, so it gives the count 2 and the last index 1; position -1 is before the start
  // (0, -1); exact hits 3 and 0 give the same index from both searches.
  for (const Case& c : {Case{2.5, 1, 0}, Case{4, 2, 1}, Case{-1, 0, -1}, Case{3, 1, 1}, Case{0, 0, 0}}) {
    EXPECT_EQ(t.FirstMomentAtOrAfter(c.position), c.first_at_or_after) << c.position;
    EXPECT_EQ(t.LastMomentAtOrBefore(c.position), c.last_at_or_before) << c.position;
  }
}

}  // namespace
