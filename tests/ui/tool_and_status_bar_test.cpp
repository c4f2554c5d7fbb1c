// The tool bar's picture buttons (layout, clicks, hints, greyed pictures) and
// the status bar's panels.
#include <gtest/gtest.h>

#include "ui/canvas.h"
#include "ui/dialog.h"
#include "ui/status_bar.h"
#include "ui/tool_bar.h"
#include "tests/support/fixtures/dialog_pixels.h"

using namespace ui;

namespace {

// This is the colour the picture buttons' bitmap is filled with, so the test can count those
// pixels.
constexpr Color kRed{255, 0, 0};
// This is the colour the drawn button's draw_icon fills with while the button is enabled.
constexpr Color kGreen{0, 200, 0};

// Two picture buttons, a separator and a button drawn by code above a
// status bar of three panels.
struct BarForm {
  Dialog d;
  ToolBar* tools;
  StatusBar* status;
  std::vector<int> clicked;

  BarForm() {
    d.client_width = 300;
    d.client_height = 100;
    tools = d.Add(std::make_unique<ToolBar>("tools"));
    tools->rect = {0, 0, 300, 28};
    // 256 = 16 * 16 opaque red pixels; the two picture buttons share the same bitmap.
    auto red = std::make_shared<Bitmap>(Bitmap{16, 16, std::vector<uint32_t>(256, 0xFFFF0000u)});
    tools->AddButton(red, "Run the game", [this] { clicked.push_back(0); });
    tools->AddButton(red, "Pause the game", [this] { clicked.push_back(1); });
    tools->AddSeparator();
    // With no bitmap, draw_icon paints the icon and is told whether the button is enabled.
    ToolButton& drawn = tools->AddButton(nullptr, "Drawn", [this] { clicked.push_back(3); });
    drawn.draw_icon = [](Canvas& cv, const Rect& box, bool enabled) {
      cv.Fill(box, enabled ? kGreen : colors::kShadow);
    };
    status = d.Add(std::make_unique<StatusBar>("status"));
    status->rect = {0, 100 - StatusBar::kHeight, 300, StatusBar::kHeight};
    // The widths are 60, 60 and 200, and PanelRect adds a gap between panels.
    for (int width : {60, 60, 200}) status->AddPanel(width);
    d.BeginModal();
  }
  Rect Button(int i) const { return tools->ButtonRect(i); }
  void Click(int x, int y) {
    d.MouseDown(x, y, 1);
    d.MouseUp(x, y, 1);
  }
  // The click goes to the button's horizontal middle, 10 pixels below its top.
  void ClickButton(int i) { Click(Button(i).x + Button(i).w / 2, Button(i).y + 10); }
};

}  // namespace

TEST(ToolBarTest, ButtonsSitInARowAndRunOnlyWhenClickedWhole) {
  BarForm f;
  // Buttons are 26 by 24 at y 2 in the 28-pixel bar, so button 1 starts at kIndent + 26 and the
  // separator at kIndent + 52.
  EXPECT_EQ(f.Button(0), (Rect{ToolBar::kIndent, 2, 26, 24}));
  EXPECT_EQ(f.Button(1).x, ToolBar::kIndent + 26);
  EXPECT_EQ(f.Button(2), (Rect{ToolBar::kIndent + 52, 2, ToolBar::kSeparatorWidth, 24}));
  EXPECT_EQ(f.Button(3).x, ToolBar::kIndent + 52 + ToolBar::kSeparatorWidth);
  // Index 4 does not exist and gives an empty Rect.
  EXPECT_EQ(f.Button(4), Rect{});

  f.ClickButton(0);
  f.ClickButton(3);
  // A click on the separator runs no action.
  f.ClickButton(2);  // the separator
  // Pressed on one button and released on another: neither runs.
  f.d.MouseDown(f.Button(0).x + 5, 10, 1);
  EXPECT_EQ(f.tools->PressedButton(), 0);
  f.d.MouseUp(f.Button(1).x + 5, 10, 1);
  // Releasing over a different button clears the pressed state without running either button.
  EXPECT_EQ(f.tools->PressedButton(), -1);
  f.tools->buttons[1].enabled = false;
  f.ClickButton(1);
  // Click returns false both for a disabled button and for an index past the end.
  EXPECT_FALSE(f.tools->Click(1));
  EXPECT_FALSE(f.tools->Click(7));
  // Only buttons 0 and 3 ran, each once.
  EXPECT_EQ(f.clicked, (std::vector<int>{0, 3}));
}

TEST(ToolBarTest, TheHintFollowsTheButtonUnderTheMouse) {
  BarForm f;
  const struct {
    int x;
    const char* hint;
  } moves[] = {
      {f.Button(0).x + 5, "Run the game"},
      {f.Button(1).x + 5, "Pause the game"},
      {f.Button(2).x + 3, ""},
      {f.Button(3).x + 5, "Drawn"},
      {280, ""},
  };
  // The x values step across the row: two picture buttons, the separator (no hint), the drawn
  // button, and x 280 past the last button.
  for (const auto& m : moves) {
    f.d.MouseMove(m.x, 12);
    EXPECT_EQ(f.d.HoverHint(), m.hint) << m.x;
  }
  f.d.MouseMove(f.Button(0).x + 5, 12);
  EXPECT_EQ(f.tools->HotButton(), 0);
  f.d.MouseMove(150, 60);
  // y 60 is below the 28-pixel bar, so no button is hot and the hint clears.
  EXPECT_EQ(f.tools->HotButton(), -1) << "left the bar";
  EXPECT_EQ(f.d.HoverHint(), "");
}

TEST(ToolBarTest, DisabledButtonsShowGreyedPictures) {
  Bitmap picture{2, 1, {0xFFFF0000u, 0x00000000u}};
  const Bitmap grey = GreyedBitmap(picture);
  // Opaque red becomes 0xFFA6A6A6 and transparent black becomes 0x00808080, each keeping its own
  // alpha.
  EXPECT_EQ(grey.pixels, (std::vector<uint32_t>{0xFFA6A6A6u, 0x00808080u})) << "light grey, alpha kept";

  BarForm f;
  f.tools->buttons[1].enabled = false;
  f.tools->buttons[3].enabled = false;
  RDialogPicture shot = uitest::PaintedDialog(f.d);
  // All 256 red pixels of the enabled button's picture show.
  EXPECT_EQ(uitest::CountColor(shot, f.Button(0), kRed), 256);
  EXPECT_EQ(uitest::CountColor(shot, f.Button(1), kRed), 0);
  // The disabled button's 256 pixels all appear in the greyed colour, since 166 is 0xA6.
  EXPECT_EQ(uitest::CountColor(shot, f.Button(1), Color{166, 166, 166}), 256);
  EXPECT_EQ(uitest::CountColor(shot, f.Button(3), kGreen), 0);
  f.tools->buttons[3].enabled = true;
  shot = uitest::PaintedDialog(f.d);
  // 20 * 18 = 360 pixels, the 26 by 24 button with 3 pixels of frame taken from each side.
  EXPECT_EQ(uitest::CountColor(shot, f.Button(3), kGreen), 20 * 18) << "the code draws inside the frame";
}

TEST(StatusBarTest, PanelsHoldTheirTextsWithinTheirWidths) {
  BarForm f;
  StatusBar& s = *f.status;
  // Panel 0 starts at x 0, with kGap above it, and is kHeight - kGap tall.
  EXPECT_EQ(s.PanelRect(0), (Rect{0, StatusBar::kGap, 60, StatusBar::kHeight - StatusBar::kGap}));
  EXPECT_EQ(s.PanelRect(1).x, 60 + StatusBar::kGap);
  // Each later panel starts after the widths before it plus one gap per earlier panel: 60 + 60 + 2
  // * kGap.
  EXPECT_EQ(s.PanelRect(2).x, 120 + 2 * StatusBar::kGap);
  s.SetText(0, std::string(40, 'H'));
  s.SetText(2, "mouse id: 100001");
  // Index 3 is past the three panels, so SetText ignores it and Text(3) returns "".
  s.SetText(3, "no such panel");
  EXPECT_EQ(s.Text(2), "mouse id: 100001");
  EXPECT_EQ(s.Text(3), "");
  const RDialogPicture shot = uitest::PaintedDialog(f.d);
  auto ink = [&](size_t panel) {
    Rect r = s.PanelRect(panel);
    // PanelRect is relative to the bar, so it is shifted by the bar's own position to get client
    // coordinates.
    return uitest::CountColor(shot, {s.rect.x + r.x, s.rect.y + r.y, r.w, r.h}, colors::kText);
  };
  EXPECT_GT(ink(0), 20);
  // Forty 'H's are wider than 60 pixels, but panel 1 shows no text pixels, so the text is clipped
  // at panel 0's edge.
  EXPECT_EQ(ink(1), 0) << "the long text of the first panel stops at its edge";
  EXPECT_GT(ink(2), 20);
}
