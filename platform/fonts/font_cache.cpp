#include "platform/fonts/font_cache.h"

#include <algorithm>
#include <cmath>

#include "platform/text/cp1252.h"
#include "platform/fonts/freetype_library.h"

namespace platform {
namespace {

// Every font made, torn down at exit before the FreeType library they belong
// to (which is made first, so it goes last).
struct FontRegistry {
  std::vector<std::unique_ptr<Font>> fonts;
};

FontRegistry& Registry() {
  FreeTypeLibrary();
  static FontRegistry registry;
  return registry;
}

int Ceil26(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

}  // namespace

FontSpec FontSpec::FromPoints(const std::string& family, int points) {
  FontSpec spec;
  spec.family = family;
  spec.pixel_size = static_cast<int>(std::lround(points * 96.0 / 72.0));
  return spec;
}

Font::Font(const FontSpec& spec) : spec_(spec) {
  spec_.pixel_size = std::clamp(spec_.pixel_size, 1, int(kMaxFacePixels));
  auto face = std::make_unique<FreeTypeFace>(spec_.family, spec_.bold, spec_.italic, spec_.pixel_size);
  if (*face) {
    ascent_ = Ceil26(face->get()->size->metrics.ascender);
    descent_ = Ceil26(-face->get()->size->metrics.descender);
    line_height_ = ascent_ + descent_;
    face_ = std::move(face);
  } else {
    // No font installed: keep plausible metrics so layouts still work.
    ascent_ = spec_.pixel_size * 4 / 5 + 1;
    descent_ = spec_.pixel_size / 4 + 1;
    line_height_ = ascent_ + descent_;
  }
}

Font::~Font() = default;

const GlyphBitmap& Font::Glyph(unsigned char c) const {
  auto it = glyphs_.find(c);
  if (it != glyphs_.end()) return it->second;
  GlyphBitmap g;
  FT_Face face = face_ ? face_->get() : nullptr;
  if (!face) {
    g.advance = c < 32 ? 0 : (spec_.pixel_size + 1) / 2;
  } else if (c >= 32 && FT_Load_Char(face, Cp1252ToUnicode(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
    FT_GlyphSlot slot = face->glyph;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    CopyGreyBitmap(slot->bitmap, g.width, g.height, g.coverage);
  }
  return glyphs_.emplace(c, std::move(g)).first->second;
}

int Font::TextWidth(std::string_view text) const {
  int width = 0;
  for (unsigned char c : text) width += Glyph(c).advance;
  return width;
}

Font& GetFont(const FontSpec& requested) {
  // Sizes are clamped before the lookup so that out-of-range requests share
  // one font instead of adding a new one each time.
  FontSpec spec = requested;
  spec.pixel_size = std::clamp(spec.pixel_size, 1, int(kMaxFacePixels));
  auto& fonts = Registry().fonts;
  for (auto& f : fonts)
    if (f->Spec() == spec) return *f;
  fonts.push_back(std::make_unique<Font>(spec));
  return *fonts.back();
}

namespace {

void WrapParagraph(const Font& font, std::string_view para, int width, std::vector<std::string>& out) {
  if (width <= 0 || font.TextWidth(para) <= width) {
    out.emplace_back(para);
    return;
  }
  std::string line;
  int line_width = 0;
  size_t i = 0;
  size_t end = 0;
  while (i < para.size()) {
    // The next word with the blanks that follow it; a word broken between
    // lines keeps its end, so a very long word is scanned once.
    if (end <= i) {
      end = i;
      while (end < para.size() && para[end] != ' ') ++end;
      while (end < para.size() && para[end] == ' ') ++end;
    }
    std::string_view word = para.substr(i, end - i);
    std::string_view bare = word.substr(0, word.find_last_not_of(' ') + 1);
    // Only whether the word fits matters: measuring stops past the room left.
    int word_width = 0;
    for (size_t k = 0; k < bare.size() && line_width + word_width <= width; ++k)
      word_width += font.CharWidth(static_cast<unsigned char>(bare[k]));
    if (line_width + word_width <= width) {
      line += word;
      line_width += font.TextWidth(word);
    } else if (!line.empty()) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(line);
      line.clear();
      line_width = 0;
      continue;  // the word starts the next line
    } else {
      // A word wider than the line: break it between characters.
      size_t n = 0;
      int w = 0;
      while (n < bare.size() && (n == 0 || w + font.CharWidth(bare[n]) <= width)) w += font.CharWidth(bare[n++]);
      out.emplace_back(bare.substr(0, n));
      i += n;
      continue;
    }
    i = end;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (!line.empty()) out.push_back(line);
}

}  // namespace

std::vector<std::string> WrapText(const Font& font, std::string_view text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    WrapParagraph(font, text.substr(start, i - start), width, lines);
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

}  // namespace platform
