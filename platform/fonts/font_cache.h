// FreeType fonts for the window toolkit and the loading window: metrics, text widths, word wrapping
// and a cache of rendered glyphs. Strings are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FreeTypeFace;

struct FontSpec {
  std::string family = "MS Sans Serif";
  int pixel_size = 11;  // character height (em) in pixels at 96 dpi
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;  // a line through the middle of the text
  bool operator==(const FontSpec&) const = default;
  // A point size at 96 dpi, as the desktop's fonts are given.
  static FontSpec FromPoints(const std::string& family, int points);
};

struct GlyphBitmap {
  int advance = 0;   // pen advance in pixels
  int left = 0;      // from the pen to the bitmap's left edge
  int top = 0;       // from the baseline up to the bitmap's top edge
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, 0..255
};

class Font {
 public:
  explicit Font(const FontSpec& spec);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const FontSpec& Spec() const { return spec_; }
  bool HasFace() const { return face_ != nullptr; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int LineHeight() const { return line_height_; }
  int TextWidth(std::string_view text) const;
  int CharWidth(unsigned char c) const { return Glyph(c).advance; }
  // The glyph of one Windows-1252 byte (rendered on first use).
  const GlyphBitmap& Glyph(unsigned char c) const;

 private:
  FontSpec spec_;
  std::unique_ptr<FreeTypeFace> face_;  // null without a face
  int ascent_ = 0;
  int descent_ = 0;
  int line_height_ = 0;
  mutable std::map<unsigned char, GlyphBitmap> glyphs_;
};

// The one Font object for a spec, made on first use and kept until exit.
Font& GetFont(const FontSpec& spec);

// Splits text into lines at line breaks (CR LF, CR or LF) and, when width is
// above 0, between words so that each line fits; a word longer than the
// width is broken between characters.
std::vector<std::string> WrapText(const Font& font, std::string_view text, int width);

}  // namespace platform
