// Frame timing, "#" line breaks and font texts.
#include <gtest/gtest.h>

#include "graphics/font_description.h"
#include "platform/time/frame_timer.h"
#include "base/hash_newlines.h"
#include "core/loop/desktop_events.h"
#include "platform/time/mono_clock.h"

namespace {
// Fake time in microseconds. FakeSleep moves it forward, so a wait loop reaches its end without
// real time passing.
int64_t g_now = 0;
int64_t g_slept = 0;
int g_pumps = 0;
int64_t FakeClock() { return g_now; }
// Adds each sleep to the running total and also to the clock, so a sleep counts as elapsed time.
void FakeSleep(int64_t us) {
  g_slept += us;
  g_now += us;
}
// Counts how many times the frame timer pumps messages while it waits.
void CountPump() { ++g_pumps; }
}  // namespace

TEST(Display, WaitSleepsOnlyForLongWaitsAndPumpsMessages) {
  // The fakes go in first, so every time reading and sleep below goes through g_now.
  platform::SetClockSource(FakeClock, FakeSleep);
  SetTestMessagePump(CountPump);
  InitFrameTimer();
  struct Case {
    int64_t duration, first_sleep;
  } cases[] = {{0, 0}, {-5, 0}, {1500, 0}, {5000, 4000}};
  for (const Case& c : cases) {
    g_slept = 0;
    g_pumps = 0;
    const int64_t start = GetTimeMicroseconds();
    WaitMicroseconds(c.duration);
    // Waits below 1 return at once, before any message pumping.
    if (c.duration < 1) {
      EXPECT_EQ(g_pumps, 0);
      continue;
    }
    EXPECT_GE(GetTimeMicroseconds() - start, c.duration);
    EXPECT_GT(g_pumps, 0);
    if (c.first_sleep > 0) EXPECT_GE(g_slept, c.first_sleep);
  }
  // The clock wraps as a signed 32-bit count.
  g_now += int64_t(1) << 31;
  // After the cases g_now is a few thousand; adding 2^31 puts the reading in the negative half of
  // a signed 32-bit count.
  EXPECT_LT(GetTimeMicroseconds(), 0);
  // Puts the real pump and clock back, so later tests do not run on the fakes.
  SetTestMessagePump(nullptr);
  platform::SetClockSource(nullptr);
}

TEST(Display, HashLineBreaks) {
  EXPECT_EQ(ExpandHashNewlines("one#two"), "one\rtwo");
  // A backslash right before # escapes it, giving a literal # and no line break.
  EXPECT_EQ(ExpandHashNewlines("a\\#b"), "a#b");
  EXPECT_EQ(ExpandHashNewlines("#"), "\r");
  // Only a backslash directly before # escapes. The first backslash is copied as is, and the
  // second one with the # gives a literal #.
  EXPECT_EQ(ExpandHashNewlines("a\\\\#"), "a\\#");
}

TEST(Display, FontFromText) {
  // Seven comma-separated fields: name, size, colour, then bold, italic, underline and strikeout
  // flags. Here that is bold and underline set.
  auto f = CreateFontFromText("Arial,12,255,1,0,1,0");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, "Arial");
  EXPECT_EQ(f->size, 12);
  EXPECT_EQ(f->colour, 255);
  EXPECT_TRUE(f->bold);
  EXPECT_FALSE(f->italic);
  EXPECT_TRUE(f->underline);
  // Double quotes let the name hold blanks.
  auto quoted = CreateFontFromText("\"Times New Roman\",10,0,0,0,0,1");
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->name, "Times New Roman");
  EXPECT_TRUE(quoted->strikeout);
  // Fewer than seven fields give no font.
  EXPECT_FALSE(CreateFontFromText("Arial,12,0"));
  // A size that is not a number gives no font.
  EXPECT_FALSE(CreateFontFromText("Arial,big,0,0,0,0,0"));
  EXPECT_FALSE(CreateFontFromText("Times New Roman,10,0,0,0,0,0"));  // blanks split items
  // A zero byte ends the text instead of stalling the split.
  EXPECT_FALSE(CreateFontFromText(std::string("a\0b\0", 4)));
  // The 26 bytes hold a full description, a zero byte and trailing text. Everything after the zero
  // is ignored.
  auto cut = CreateFontFromText(std::string("Arial,12,255,1,0,1,0\0,junk", 26));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->name, "Arial");
}
