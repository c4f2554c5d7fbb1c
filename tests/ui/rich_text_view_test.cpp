// The rich-text view: word wrap in its width, alignment, scrolling, and a
// page of mixed formatting painted offscreen against its golden picture.
#include <gtest/gtest.h>

#include "tests/support/fixtures/gl_fixture.h"
#include "ui/dialog.h"
#include "ui/offscreen_picture.h"
#include "ui/rich_text_view.h"

using namespace ui;

namespace {

constexpr const char* kPage =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
    "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}"
    "\\pard\\qc\\f0\\fs32\\b Game Information\\b0\\par"
    "\\pard\\fs20 Plain, {\\b bold}, {\\i italic}, {\\ul underlined} and \\cf1 red\\cf0  words that wrap "
    "in the width of the page.\\par\\par"
    "\\pard\\qr\\f1\\fs24\\cf2 Right, blue \\u8364?\\par"
    "\\pard\\tab After a tab\\par}";

// Add takes the unique_ptr, so the returned reference lives as long as the dialog it was added to.
RichTextView& AddView(Dialog& d, int w, int h) {
  auto view = std::make_unique<RichTextView>("view");
  view->rect = {0, 0, w, h};
  view->font = FontSpec{"Arial", 16};
  return *d.Add(std::move(view));
}

}  // namespace

TEST(RichTextView, WrapsAlignsAndScrolls) {
  Dialog d;
  RichTextView& view = AddView(d, 200, 60);
  view.SetDocument(ParseRichText(kPage));
  const auto& lines = view.Lines();
  ASSERT_GT(lines.size(), 5u) << "the long paragraph wraps";
  const int width = view.TextArea().w;
  for (const auto& line : lines) {
    ASSERT_FALSE(line.height <= 0);
    for (const auto& piece : line.pieces) {
      // Spaces at a line's end may reach beyond the width; words may not.
      const std::string ink = piece.text.substr(0, piece.text.find_last_not_of(' ') + 1);
      // The limit is the text area's width, not the 200 pixels of the view's rect.
      EXPECT_LE(piece.x + GetFont(piece.font).TextWidth(ink), width) << piece.text;
    }
  }
  // Centred heading, right-aligned line: the text ends at the right edge.
  const auto& heading = lines.front().pieces.front();
  EXPECT_GT(heading.x, 0);
  EXPECT_TRUE(heading.font.bold);
  // \fs counts half-points, so \fs32 is 16 points, and 16 * 96 / 72 = 21.33 is truncated to 21
  // pixels.
  EXPECT_EQ(heading.font.pixel_size, 21);  // 16 points at 96 dpi
  bool right_found = false;
  for (const auto& line : lines)
    for (const auto& piece : line.pieces)
      if (piece.text.rfind("Right", 0) == 0) {
        right_found = true;
        EXPECT_EQ(piece.font.family, "Times New Roman");
        // \cf2 selects the second colortbl entry (the first slot is the empty one before the first
        // ';'), and the view adds full alpha.
        EXPECT_EQ(piece.color, (Color{0, 0, 160, 255}));
        EXPECT_EQ(piece.text.back(), '\x80') << "the euro sign drawn in Windows-1252";
      }
  EXPECT_TRUE(right_found);
  // Lines follow each other without gaps; scrolling stops at the end.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].top, lines[i - 1].top + lines[i - 1].height);
  // 1 << 30 is far past the end, so the view must clamp to the content height minus the visible
  // height.
  view.ScrollTo(1 << 30);
  EXPECT_EQ(view.ScrollY(), view.ContentHeight() - view.TextArea().h);
  EXPECT_TRUE(view.OnKeyDown(vk::kHome, {}));
  EXPECT_EQ(view.ScrollY(), 0);
}

TEST(RichTextView, AWordWiderThanTheViewBreaksBetweenCharacters) {
  Dialog d;
  RichTextView& view = AddView(d, 80, 100);
  // 200 'W's contain no space, so 80 pixels can only be filled by breaking inside the word; the
  // character total shows that nothing was lost or repeated at the breaks.
  view.SetDocument(ParseRichText(std::string(200, 'W')));
  const auto& lines = view.Lines();
  ASSERT_GT(lines.size(), 3u);
  size_t total = 0;
  for (const auto& line : lines) {
    for (const auto& piece : line.pieces) total += piece.text.size();
    EXPECT_FALSE(line.pieces.empty());
  }
  EXPECT_EQ(total, 200u);
}

TEST_F(GlTest, RichTextPageGolden) {
  Dialog d;
  // The client area is the same size as the view, so the picture holds only the page.
  d.client_width = 240;
  d.client_height = 160;
  AddView(d, 240, 160).SetDocument(ParseRichText(kPage));
  RDialogPicture picture;
  ASSERT_TRUE(PaintDialogToPicture(d, picture));
  TBitmap32 image(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      // rgba is row-major with 4 bytes per pixel in R, G, B, A order; for example, pixel (3, 2) at
      // width 240 starts at byte (2 * 240 + 3) * 4 = 1932.
      const uint8_t* p = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
      // The bytes are repacked as 0xAARRGGBB for TBitmap32.
      image.SetPixel(x, y, uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  ExpectGolden(image, "rich_text_page", 8);
}
