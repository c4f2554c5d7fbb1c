// The line view: lines split at every kind of line end, a new text keeps
// the first line shown, appended lines add to the end, and the view scrolls
// only as far as there are lines.
#include <gtest/gtest.h>

#include "ui/line_view.h"

using namespace ui;

TEST(LineView, TextsKeepTheScrollPositionAndAppendAtTheEnd) {
  LineView view("InfoMemo");
  view.rect = {0, 0, 200, 100};
  view.SetText("a\r\nb\nc\rd\r\n\r\n");
  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"a", "b", "c", "d", ""}));
  EXPECT_EQ(view.Text(), "a\r\nb\r\nc\r\nd\r\n\r\n");

  std::string many;
  for (int i = 0; i < 200; ++i) many += std::to_string(i) + "\r\n";
  view.SetText(many);
  const int visible = view.VisibleLineCount();
  ASSERT_GT(visible, 1);
  view.ScrollToLine(150);
  EXPECT_EQ(view.TopLine(), 150);
  view.SetText(many + "extra\r\n");
  EXPECT_EQ(view.TopLine(), 150) << "a refreshed text keeps its first line shown";
  // The last page is as far as it goes.
  view.ScrollToLine(1000);
  EXPECT_EQ(view.TopLine(), 201 - visible);
  view.SetText("short\r\n");
  EXPECT_EQ(view.TopLine(), 0);

  view.AppendText("next\r\n\r\n");
  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"short", "next", ""}));
  EXPECT_TRUE(view.OnKeyDown(vk::kEnd, {}));
  EXPECT_FALSE(view.OnKeyDown('A', {}));
}
