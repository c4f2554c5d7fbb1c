/*
 * Turns RTF data into paragraphs of formatted UTF-8 runs, or splits other data into plain lines.
 * The Reader walks the bytes once: braces push and pop a stack of group states, control words
 * change the top state or fill the font and colour tables, and text bytes collect in a pending
 * buffer. That buffer is flushed, converted from the code page of the current font or of the
 * document, before any change of format, group or paragraph, so each run keeps the format its
 * bytes were written in. Neighbouring runs of equal format in a paragraph are merged.
 */
#include "ui/rich_text.h"

#include <algorithm>
#include <map>

#include "platform/text/cp1252.h"

namespace ui {
namespace {

enum class Dest { Text, Skip, FontTable, ColorTable };

// What a group holds: where its text goes and the format it is in. Every
// group starts with its parent's state and loses its changes when it ends.
struct GroupState {
  Dest dest = Dest::Text;
  int font = -1;  // font number, -1 for none chosen
  // Size in half points: 24 is 12 points.
  int half_points = 24;
  bool bold = false, italic = false, underline = false;
  int color = 0;  // colour table index; 0 is the default colour
  int skip_after_unicode = 1;
  Align align = Align::Left;
};

struct FontEntry {
  std::string name;
  int code_page = 0;  // 0: the document's
};

// Control words are cut to one letter more than this, so an overlong word equals none of the words
// compared against.
constexpr int kMaxWordLength = 32;
constexpr size_t kMaxFontName = 256;

// Standard UTF-8 of one to four bytes; U+2014 becomes E2 80 94.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The code page a font's character set stands for; 0 for the document's.
int CodePageOfCharset(int charset) {
  static const std::map<int, int> table = {
      {0, 1252},   {2, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
      {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
      {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
  auto it = table.find(charset);
  return it == table.end() ? 0 : it->second;
}

// Bytes in a code page as UTF-8; Windows-1252 where the system has no
// converter for the code page.
std::string CodePageToUtf8(std::string_view bytes, int code_page) {
  // Data already in UTF-8 is passed through unchanged.
  if (code_page == 65001) return std::string(bytes);
  // Zero, negative and unknown code pages end in the Windows-1252 fallback below.
  if (code_page != 1252 && code_page > 0) {
    const std::string name = code_page == 10000 ? "MACINTOSH" : "CP" + std::to_string(code_page);
    std::string out;
    if (platform::ConvertCodePageToUtf8(bytes, name, out)) return out;
  }
  return platform::Cp1252ToUtf8(bytes);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Anything that is not a hex digit gives -1, which the escape handling checks for.
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Destinations whose text is not part of the page.
bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {
      "stylesheet", "info",     "pict",        "header",     "headerl",       "headerr",
      "headerf",    "footer",   "footerl",     "footerr",    "footerf",       "footnote",
      "fldinst",    "object",   "objdata",     "listtable",  "listoverridetable", "rsidtbl",
      "generator",  "xmlnstbl", "themedata",   "colorschememapping", "latentstyles", "datastore",
      "filetbl",    "revtbl",   "nonshppict",  "private",    "pgdsctbl",      "shp",
      "shpinst",    "comment",  "annotation",  "atnid",      "atnauthor",     "userprops",
      "docvar",     "bkmkstart", "bkmkend",    "template",   "mmathPr"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

class Reader {
 public:
  explicit Reader(std::string_view data) : in_(data) {
    // The reader starts with one open paragraph and the root state, which the outer brace does not
    // push again.
    doc_.paragraphs.emplace_back();
    stack_.emplace_back();
  }

  RichDocument Read() {
    // "{\rtf": the outer group's brace opens the root state.
    ++pos_;
    while (pos_ < in_.size() && !ended_) Step();
    Flush();
    // A trailing \par leaves an empty last paragraph, which is dropped unless it is the only one.
    TrimTrailingParagraph(doc_);
    return std::move(doc_);
  }

  static void TrimTrailingParagraph(RichDocument& doc) {
    if (doc.paragraphs.size() > 1 && doc.paragraphs.back().runs.empty()) doc.paragraphs.pop_back();
  }

 private:
  GroupState& State() { return stack_.back(); }

  void Step() {
    const char c = in_[pos_];
    if (c == '{') {
      ++pos_;
      OpenGroup();
    } else if (c == '}') {
      ++pos_;
      CloseGroup();
    } else if (c == '\\') {
      ++pos_;
      Control();
    } else {
      ++pos_;
      // Raw line breaks are layout of the file, not text; only \par and the like make paragraphs.
      if (c != '\r' && c != '\n') Byte(static_cast<unsigned char>(c));
    }
  }

  void OpenGroup() {
    Flush();
    skip_ = 0;
    // Beyond the depth limit groups are only counted: they share the top state, and their closing
    // braces use up the count before any state is popped.
    if (stack_.size() < kRichTextMaxDepth) {
      stack_.push_back(stack_.back());
    } else {
      ++overflow_;
    }
  }

  void CloseGroup() {
    Flush();
    skip_ = 0;
    if (overflow_ > 0) {
      --overflow_;
    } else if (stack_.size() > 1) {
      stack_.pop_back();
    } else {
      ended_ = true;  // the outer group closed: the rest is not the page
    }
  }

  // A text byte of the current destination.
  void Byte(unsigned char b) {
    // NUL bytes are dropped in every destination.
    if (b == 0) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (State().dest) {
      case Dest::Text: pending_.push_back(static_cast<char>(b)); break;
      case Dest::FontTable:
        if (b == ';') {
          CommitFont();
        } else if (font_name_.size() < kMaxFontName) {
          font_name_.push_back(static_cast<char>(b));
        }
        break;
      case Dest::ColorTable:
        if (b == ';') CommitColor();
        break;
      case Dest::Skip: break;
    }
  }

  void Control() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      Symbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
    const std::string_view word = in_.substr(start, std::min<size_t>(pos_ - start, kMaxWordLength + 1));
    bool has_param = false;
    const int param = ReadParameter(has_param);
    // One space after a control word only ends it and is not text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    Word(word, has_param, param);
  }

  // An optionally negative number, saturated far from overflow.
  int ReadParameter(bool& has_param) {
    bool negative = false;
    // A '-' counts only when a digit follows it, so "\li-1440" gives -1440 and a lone '-' stays
    // text.
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    long long value = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      has_param = true;
      // The value saturates at 1000000000, so it always fits an int.
      value = std::min(value * 10 + (in_[pos_] - '0'), 1000000000LL);
      ++pos_;
    }
    // Without digits has_param stays false and the parameter is 0.
    return static_cast<int>(negative ? -value : value);
  }

  void Symbol(char c) {
    if (c == '\'') {
      const int hi = pos_ < in_.size() ? HexDigit(in_[pos_]) : -1;
      const int lo = pos_ + 1 < in_.size() ? HexDigit(in_[pos_ + 1]) : -1;
      // A cut escape drops its one digit; text that is no digit stays text.
      if (hi < 0) return;
      ++pos_;
      if (lo < 0) return;
      ++pos_;
      Byte(static_cast<unsigned char>(hi * 16 + lo));
      return;
    }
    if (c == '\\' || c == '{' || c == '}') {
      Byte(static_cast<unsigned char>(c));
      return;
    }
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (c) {
      // The whole group is skipped unless the next word names a table or destination the Word
      // handler knows, which then sets its own destination.
      case '*': State().dest = Dest::Skip; break;
      case '~': Unicode(0xA0); break;
      case '_': Unicode('-'); break;
      case '\r':
      case '\n': Paragraph(); break;
      case '\t': Unicode('\t'); break;
      default: break;  // optional hyphens, index marks and the like show nothing
    }
  }

  void Word(std::string_view w, bool has_param, int param) {
    GroupState& s = State();
    // "\b" and "\b1" switch on, "\b0" switches off.
    const bool on = !has_param || param != 0;
    if (w == "bin") {
      // Raw bytes follow; they may hold braces and backslashes of any kind.
      pos_ += std::min<size_t>(static_cast<size_t>(std::max(param, 0)), in_.size() - pos_);
      return;
    }
    if (w == "fonttbl") {
      s.dest = Dest::FontTable;
    } else if (w == "colortbl") {
      s.dest = Dest::ColorTable;
      // A second colour table replaces the first.
      colors_.clear();
    } else if (IsSkippedDestination(w)) {
      s.dest = Dest::Skip;
    } else if (s.dest == Dest::FontTable) {
      // Words inside the font table describe the entry being read, not the text format.
      FontTableWord(w, param);
    } else if (s.dest == Dest::ColorTable) {
      if (w == "red") red_ = std::clamp(param, 0, 255), color_set_ = true;
      if (w == "green") green_ = std::clamp(param, 0, 255), color_set_ = true;
      if (w == "blue") blue_ = std::clamp(param, 0, 255), color_set_ = true;
    } else if (s.dest == Dest::Text) {
      TextWord(w, has_param, param, on);
    }
  }

  void FontTableWord(std::string_view w, int param) {
    if (w == "f") {
      // Each \f starts a new entry, dropping any name bytes not yet ended by ';'.
      font_number_ = param;
      font_name_.clear();
      font_code_page_ = 0;
    } else if (w == "fcharset") {
      // Charsets outside the table give 0, so the entry falls back to the document's code page.
      font_code_page_ = CodePageOfCharset(param);
    } else if (w == "cpg") {
      font_code_page_ = param;
    }
  }

  void TextWord(std::string_view w, bool has_param, int param, bool on) {
    GroupState& s = State();
    if (w == "ansi") doc_code_page_ = 1252;
    else if (w == "mac") doc_code_page_ = 10000;
    else if (w == "pc") doc_code_page_ = 437;
    else if (w == "pca") doc_code_page_ = 850;
    else if (w == "ansicpg") doc_code_page_ = param;
    else if (w == "deff") default_font_ = param;
    else if (w == "plain") SetFormat([&] {
      s.font = default_font_;
      s.half_points = 24;
      s.bold = s.italic = s.underline = false;
      s.color = 0;
    });
    else if (w == "f") SetFormat([&] { s.font = param; });
    else if (w == "fs") SetFormat([&] { s.half_points = has_param && param > 0 ? std::min(param, 3276) : 24; });
    else if (w == "b") SetFormat([&] { s.bold = on; });
    else if (w == "i") SetFormat([&] { s.italic = on; });
    else if (w == "ulnone") SetFormat([&] { s.underline = false; });
    else if (w.substr(0, 2) == "ul" && w.size() <= 8) SetFormat([&] { s.underline = on; });
    else if (w == "cf") SetFormat([&] { s.color = param; });
    else if (w == "pard") s.align = Align::Left;
    else if (w == "ql" || w == "qj") s.align = Align::Left;
    else if (w == "qc") s.align = Align::Center;
    else if (w == "qr") s.align = Align::Right;
    else if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row") Paragraph();
    else if (w == "tab" || w == "cell") Unicode('\t');
    else if (w == "u") UnicodeEscape(param);
    else if (w == "uc") s.skip_after_unicode = std::clamp(param, 0, 16);
    else if (w == "emdash") Unicode(0x2014);
    else if (w == "endash") Unicode(0x2013);
    else if (w == "bullet") Unicode(0x2022);
    else if (w == "lquote") Unicode(0x2018);
    else if (w == "rquote") Unicode(0x2019);
    else if (w == "ldblquote") Unicode(0x201C);
    else if (w == "rdblquote") Unicode(0x201D);
    else if (w == "emspace" || w == "enspace" || w == "qmspace") Unicode(' ');
  }

  template <class F>
  void SetFormat(F change) {
    // Bytes waiting so far are converted and emitted in the old format before it changes.
    Flush();
    change();
  }

  void UnicodeEscape(int param) {
    const char32_t unit = static_cast<char32_t>(param < 0 ? param + 65536 : param) & 0xFFFF;
    if (unit >= 0xD800 && unit < 0xDC00) {
      Flush();
      // A high surrogate waits for its low half; bytes already pending go out first so the order
      // stays.
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      const char32_t high = high_surrogate_;
      high_surrogate_ = 0;
      // High 0xD83D with low 0xDE00 gives 0x1F600; a low half with no high one becomes U+FFFD.
      Unicode(high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
    } else if (unit != 0) {
      Unicode(unit);
    }
    // The fallback that follows is dropped, counted in bytes, escapes and control words.
    skip_ = State().skip_after_unicode;
  }

  void Unicode(char32_t cp) {
    // Characters outside a text destination (font names, skipped groups) are dropped.
    if (State().dest != Dest::Text) return;
    Flush();
    std::string utf8;
    AppendUtf8(utf8, cp);
    Emit(utf8);
  }

  void Paragraph() {
    if (State().dest != Dest::Text) return;
    Flush();
    // The ending paragraph keeps the alignment in force at its break.
    doc_.paragraphs.back().align = State().align;
    doc_.paragraphs.emplace_back();
  }

  int CurrentCodePage() const {
    auto it = fonts_.find(stack_.back().font);
    // A font whose code page is 0 leaves its text in the document's code page.
    if (it != fonts_.end() && it->second.code_page != 0) return it->second.code_page;
    return doc_code_page_;
  }

  // Pending bytes go out in the code page of the format they were written in.
  void Flush() {
    // A high surrogate still waiting when anything else arrives in text becomes U+FFFD.
    if (high_surrogate_ != 0 && stack_.back().dest == Dest::Text) {
      high_surrogate_ = 0;
      std::string utf8;
      AppendUtf8(utf8, 0xFFFD);
      Emit(utf8);
    }
    if (pending_.empty()) return;
    // Moving out and clearing leaves pending_ empty for the next bytes.
    const std::string bytes = std::move(pending_);
    pending_.clear();
    Emit(CodePageToUtf8(bytes, CurrentCodePage()));
  }

  void Emit(std::string_view utf8) {
    if (utf8.empty()) return;
    const GroupState& s = stack_.back();
    RichTextRun run;
    auto font = fonts_.find(s.font);
    if (font != fonts_.end()) run.font = font->second.name;
    run.half_points = s.half_points;
    run.bold = s.bold;
    run.italic = s.italic;
    run.underline = s.underline;
    // Colour 0, indices past the table and automatic entries give a run without its own colour.
    if (s.color > 0 && static_cast<size_t>(s.color) < colors_.size() && colors_[s.color].a != 0) {
      run.has_color = true;
      run.color = colors_[s.color];
    }
    RichParagraph& p = doc_.paragraphs.back();
    p.align = s.align;
    // A run of equal format (by SameFormat) in the same paragraph is extended instead of added.
    if (!p.runs.empty() && p.runs.back().SameFormat(run)) {
      p.runs.back().text.append(utf8);
    } else {
      run.text.assign(utf8);
      p.runs.push_back(std::move(run));
    }
  }

  void CommitFont() {
    // Surrounding spaces are trimmed from the name before it is converted from Windows-1252.
    std::string name = font_name_;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    // A repeated font number replaces the earlier entry.
    fonts_[font_number_] = FontEntry{platform::Cp1252ToUtf8(name), font_code_page_};
    font_name_.clear();
  }

  // An entry with no colour words is the automatic colour (alpha 0 here).
  void CommitColor() {
    Color c{static_cast<uint8_t>(red_), static_cast<uint8_t>(green_), static_cast<uint8_t>(blue_),
            static_cast<uint8_t>(color_set_ ? 255 : 0)};
    // The table never grows past the input's length in entries.
    if (colors_.size() < in_.size()) colors_.push_back(c);
    // The next entry starts from 0, 0, 0 with no colour words seen.
    red_ = green_ = blue_ = 0;
    color_set_ = false;
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool ended_ = false;
  RichDocument doc_;
  std::vector<GroupState> stack_;
  // Groups opened beyond the depth limit and not yet closed.
  size_t overflow_ = 0;
  // Text bytes in the current format not yet converted.
  std::string pending_;
  int skip_ = 0;
  // A high surrogate waiting for its low half, 0 when none.
  char32_t high_surrogate_ = 0;
  int doc_code_page_ = 1252;
  int default_font_ = -1;
  std::map<int, FontEntry> fonts_;
  int font_number_ = 0;
  int font_code_page_ = 0;
  // The name of the font-table entry being read, up to its ';'.
  std::string font_name_;
  std::vector<Color> colors_;
  // The colour-table entry being read, up to its ';'.
  int red_ = 0, green_ = 0, blue_ = 0;
  bool color_set_ = false;
};

RichDocument ParsePlainText(std::string_view data) {
  RichDocument doc;
  size_t start = 0;
  while (true) {
    const size_t end = data.find_first_of("\r\n", start);
    // Each CR, LF or CR LF ends a line, and each line becomes a paragraph; "a\r\n\nb" gives "a",
    // an empty paragraph and "b".
    const std::string_view line = data.substr(start, end == std::string_view::npos ? data.size() - start : end - start);
    RichParagraph& p = doc.paragraphs.emplace_back();
    // An empty line makes a paragraph with no runs.
    if (!line.empty()) p.runs.emplace_back().text = platform::Cp1252ToUtf8(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
    if (data[end] == '\r' && start < data.size() && data[start] == '\n') ++start;
  }
  // "a\n" would leave an empty last paragraph, which is dropped; empty data keeps its one empty
  // paragraph.
  Reader::TrimTrailingParagraph(doc);
  return doc;
}

}  // namespace

std::string RichDocument::PlainText() const {
  std::string out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    // Paragraphs are joined with one '\n' each, with none after the last.
    if (i > 0) out.push_back('\n');
    for (const RichTextRun& run : paragraphs[i].runs) out += run.text;
  }
  return out;
}

// Whether the data starts as rich text does ("{\rtf").
static bool IsRichText(std::string_view data) { return data.substr(0, 5) == "{\\rtf"; }

RichDocument ParseRichText(std::string_view data) {
  // Only data starting with "{\rtf" goes to the Reader; everything else is split into lines.
  return IsRichText(data) ? Reader(data).Read() : ParsePlainText(data);
}

}  // namespace ui
