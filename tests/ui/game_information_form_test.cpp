// The game information window's model: settings applied to the window, the
// page in the editor, Escape closing it.
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/rich_text_view.h"
#include "windows/game_information_window.h"

TEST(GameInformationForm, SettingsShapeTheWindow) {
  struct Case {
    int32_t left, top, width, height;
    bool border, sizeable;
    RHelpPlacement want;
    bool bordered, resizable;
  } cases[] = {
      {-1, -1, 5000, 300, true, true, {0, 234, 1024, 300}, true, true},  // too wide: the screen's width, centred
      {-1, 10, 601, 900, true, false, {211, 10, 601, 768}, true, false},  // centring rounds toward zero
      {5, 6, 200, 100, false, true, {5, 6, 200, 100}, false, false},      // no border: nothing to drag
  };
  THelpForm form;
  for (const Case& c : cases) {
    RHelpSettings s;
    s.caption = "Help";
    s.left = c.left;
    s.top = c.top;
    s.width = c.width;
    s.height = c.height;
    s.border = c.border;
    s.sizeable = c.sizeable;
    s.stay_on_top = true;
    s.color = 0x0000FF;
    form.ApplySettings(s, 1024, 768);
    const ui::Dialog& d = form.Form();
    EXPECT_EQ(d.left, c.want.left) << c.width;
    EXPECT_EQ(d.top, c.want.top) << c.width;
    EXPECT_EQ(d.bordered, c.bordered) << c.width;
    EXPECT_EQ(d.sizeable, c.resizable) << c.width;
    EXPECT_TRUE(d.stay_on_top);
    EXPECT_EQ(d.caption, "Help");
    // The editor fills the client area, which the border takes from the outer size.
    EXPECT_EQ(form.Editor->rect.w, c.want.width - (c.border ? 8 : 0)) << c.width;
    EXPECT_EQ(form.Editor->rect.h, c.want.height - (c.border ? 32 : 0)) << c.width;
    EXPECT_EQ(form.Editor->back_color, (ui::Color{255, 0, 0, 255}));
  }
}

TEST(GameInformationForm, PlainTextShowsInTheDefaultFontAndEscapeCloses) {
  THelpForm form;
  form.SetText("Just text");
  const auto& lines = form.Editor->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pieces[0].font, (ui::FontSpec{"Arial", 16}));
  form.Form().BeginModal();
  form.Form().KeyDown('A', {});
  EXPECT_FALSE(form.Form().Done());
  form.Form().KeyDown(27, {});
  EXPECT_TRUE(form.Form().Done());
}
