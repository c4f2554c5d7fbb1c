// The rich-text reader: formats, escapes and code pages, plain text, and
// malformed, deeply nested and huge input.
#include <gtest/gtest.h>

#include <string>

#include "ui/rich_text.h"

using namespace ui;

namespace {

// The font table gives f2 character set 204, and the colour table's leading ";" leaves index 0 as
// the default, so cf1 is red and cf2 blue. Text starts in f0 at 20 half-points under code page
// 1252.
const char kHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New "
    "Roman;}{\\f2\\fcharset204 Cyr;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    "{\\*\\generator Writer 5.1;}\\viewkind4\\uc1\\pard\\f0\\fs20 ";

// The body goes between the header and one closing brace.
RichDocument Page(const std::string& body) { return ParseRichText(kHeader + body + "}"); }

}  // namespace

TEST(RichText, TextAndEscapesComeOutAsUtf8) {
  struct Case {
    const char* body;
    const char* text;
  } cases[] = {
      {"plain words", "plain words"},
      {"caf\\'e9 \\'80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"\\{braces\\} and \\\\", "{braces} and \\"},
      {"\\u8364?x", "\xE2\x82\xACx"},                   // the fallback character is skipped
      {"\\uc2\\u8364\\'3f\\'3fx", "\xE2\x82\xACx"},      // two fallback bytes
      {"\\u-3913?", "\xEF\x82\xB7"},                     // negative: 65536 added
      {"\\u-10179?\\u-8694?", "\xF0\x9F\x98\x8A"},       // a surrogate pair
      {"\\f2 \\'c0\\'e1", "\xD0\x90\xD0\xB1"},           // the font's character set: Windows-1251
      {"a\\tab b\\~c\\emdash d", "a\tb\xC2\xA0" "c\xE2\x80\x94" "d"},
      {"line\r\nbreaks in\nsource", "linebreaks insource"},
      {"{\\*\\unknown hidden}{\\info{\\title T}}shown", "shown"},
      {"{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}", "link"},
      {"a\\par b\\line c", "a\nb\nc"},
  };
  for (const Case& c : cases) EXPECT_EQ(Page(c.body).PlainText(), c.text) << c.body;
}

TEST(RichText, RunsCarryFontSizeStyleAndColour) {
  const RichDocument doc =
      Page("Normal {\\b bold \\i both}{\\ul under\\ulnone  plain}\\cf1 red\\cf0 {\\f1\\fs40 big}\\b0 end");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const auto& runs = doc.paragraphs[0].runs;
  struct Want {
    const char* text;
    const char* font;
    int half_points;
    bool bold, italic, underline, colored;
  } want[] = {
      {"Normal ", "Arial", 20, false, false, false, false}, {"bold ", "Arial", 20, true, false, false, false},
      {"both", "Arial", 20, true, true, false, false},     {"under", "Arial", 20, false, false, true, false},
      {" plain", "Arial", 20, false, false, false, false}, {"red", "Arial", 20, false, false, false, true},
      {"", "Times New Roman", 40, false, false, false, false},
  };
  // want's seventh row only documents the run before "big"; the loop checks six, and runs 6 and
  // last are checked by name.
  ASSERT_GE(runs.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(runs[i].text, want[i].text) << i;
    EXPECT_EQ(runs[i].font, want[i].font) << i;
    EXPECT_EQ(runs[i].half_points, want[i].half_points) << i;
    EXPECT_EQ(runs[i].bold, want[i].bold) << i;
    EXPECT_EQ(runs[i].italic, want[i].italic) << i;
    EXPECT_EQ(runs[i].underline, want[i].underline) << i;
    EXPECT_EQ(runs[i].has_color, want[i].colored) << i;
  }
  EXPECT_EQ(runs[5].color, (Color{255, 0, 0, 255}));
  EXPECT_EQ(runs[6].text, "big");
  EXPECT_EQ(runs[6].font, "Times New Roman");
  EXPECT_EQ(runs[6].half_points, 40);
  EXPECT_EQ(runs.back().text, "end");
}

TEST(RichText, ParagraphsKeepTheirAlignment) {
  // \pard resets alignment to left, and the final \par followed by a space opens no new paragraph.
  const RichDocument doc = Page("\\qc centred\\par\\pard\\qr right\\par\\pard left\\par ");
  ASSERT_EQ(doc.paragraphs.size(), 3u);  // the closing paragraph mark adds none
  EXPECT_EQ(doc.paragraphs[0].align, Align::Center);
  EXPECT_EQ(doc.paragraphs[1].align, Align::Right);
  EXPECT_EQ(doc.paragraphs[2].align, Align::Left);
}

TEST(RichText, PlainTextIsOneParagraphALine) {
  // Without an rtf header, each \r\n, \r or \n ends a paragraph, the trailing \n adds none, and
  // the single 0xE9 byte is converted to UTF-8.
  const RichDocument doc = ParseRichText("first\r\nsecond\rthird\nfourth caf\xE9\n");
  ASSERT_EQ(doc.paragraphs.size(), 4u);
  EXPECT_EQ(doc.PlainText(), "first\nsecond\nthird\nfourth caf\xC3\xA9");
  EXPECT_TRUE(doc.paragraphs[0].runs[0].font.empty());
  EXPECT_EQ(doc.paragraphs[0].runs[0].half_points, 0);
  // Empty input still gives one paragraph, with no text.
  EXPECT_TRUE(ParseRichText("").paragraphs.size() == 1 && ParseRichText("").PlainText().empty());
}

TEST(RichText, MalformedInputGivesWhatCouldBeRead) {
  struct Case {
    std::string data;
    const char* text;
  } cases[] = {
      {"{\\rtf1 unclosed {\\b group", "unclosed group"},
      {"{\\rtf1 extra}} closing} after", "extra"},
      {"{\\rtf1 cut \\'4", "cut "},
      {"{\\rtf1 bad \\'zz hex \\'4z}", "bad zz hex z"},
      {"{\\rtf1 trailing \\", "trailing "},
      {"{\\rtf1 a{\\*\\pict\\bin3 }{x}b\\bin99 }", "ab"},
      {"{\\rtf1 \\fs-5 \\cf99 \\f77 \\ansicpg99999 x}", "x"},
      {"{\\rtf1 \\averyveryveryveryveryveryverylongcontrolword123456789012345 y}", "y"},
      {"{\\rtf1 \\u-10179?lone}", "\xEF\xBF\xBDlone"},
      {std::string("{\\rtf1 nul\0byte}", 16), "nulbyte"},
  };
  // The cases cover: an escape cut short is dropped. A \' followed by a non-hex digit loses itself
  // and any valid digit before it, while the bad one stays text. \bin skips bytes, even past the
  // end. Out-of-range size, colour, font and code page are ignored. A lone surrogate gives a
  // replacement character. A NUL byte, kept by the length 16, is skipped.
  for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.data).PlainText(), c.text) << c.data;
  // A stateful code page (EBCDIC with shifts) whose converter's output has
  // no terminator of its own; the text runs to the end of the input.
  for (const char* body : {"\\'c0\\'c1 x", "ab\\'0e\\'0e\\'0e"}) {
    const std::string data = std::string("{\\rtf1\\ansi\\ansicpg1364 ") + body;
    EXPECT_FALSE(ParseRichText(data).PlainText().empty()) << data;
  }
  // A byte the code page does not define is skipped, the rest converted.
  EXPECT_EQ(ParseRichText("{\\rtf1\\ansi\\ansicpg932 a\\'80b\\'82\\'a0}").PlainText(), "ab\xE3\x81\x82");
}

TEST(RichText, DeepNestingAndHugeInputStayBounded) {
  // 200000 nested groups must parse, with bold ending at the matching close before " after".
  const size_t depth = 200000;
  std::string nested = "{\\rtf1 ";
  nested += std::string(depth, '{') + "\\b deep" + std::string(depth, '}') + " after}";
  const RichDocument deep = ParseRichText(nested);
  EXPECT_EQ(deep.PlainText(), "deep after");
  EXPECT_TRUE(deep.paragraphs[0].runs[0].bold);
  EXPECT_FALSE(deep.paragraphs[0].runs.back().bold);

  std::string huge = "{\\rtf1 ";
  // Each \par closes a paragraph, giving exactly 200000.
  for (int i = 0; i < 200000; ++i) huge += "{\\b x}\\par ";
  huge += "}";
  const RichDocument big = ParseRichText(huge);
  EXPECT_EQ(big.paragraphs.size(), 200000u);
}
