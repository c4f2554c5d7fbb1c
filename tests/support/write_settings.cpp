// The settings block of the game data and the BMP files of its bitmaps.
#include <cstring>

#include "platform/images/bmp_picture.h"
#include "tests/support/game_writer.h"

namespace {

// Little-endian: Put32 with 0x11223344 appends the bytes 44 33 22 11.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x);
  Put16(v, x >> 16);
}

// An optional bitmap is a presence flag followed, only when true, by the BMP bytes as one
// compressed block.
void WriteBitmap(CStream& s, const std::shared_ptr<platform::RPicture>& p) {
  s.WriteBoolean(p != nullptr);
  if (!p) return;
  std::vector<uint8_t> bmp = EncodeBmp(*p);
  CStream block;
  block.WriteBytes(bmp.data(), bmp.size());
  s.WriteCompressedStream(block);
}

}  // namespace

// The header is 14 file-header bytes plus a 108-byte info header, and the image takes 4 bytes per
// pixel. For a 2 by 3 picture that is 24 image bytes and a file size of 146.
std::vector<uint8_t> EncodeBmp(const platform::RPicture& p) {
  // BITMAPV4 header so the alpha channel survives.
  const uint32_t header = 14 + 108;
  const uint32_t image = uint32_t(p.width) * uint32_t(p.height) * 4;
  std::vector<uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  Put32(v, header + image);
  Put32(v, 0);
  Put32(v, header);
  Put32(v, 108);
  Put32(v, uint32_t(p.width));
  Put32(v, uint32_t(-p.height));  // top-down rows
  Put16(v, 1);
  Put16(v, 32);
  Put32(v, 3);  // BI_BITFIELDS
  Put32(v, image);
  Put32(v, 3780);
  Put32(v, 3780);
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, 0x00FF0000);  // red
  Put32(v, 0x0000FF00);  // green
  Put32(v, 0x000000FF);  // blue
  Put32(v, 0xFF000000);  // alpha
  Put32(v, 0x73524742);  // sRGB
  for (int i = 0; i < 12; ++i) Put32(v, 0);
  // Pixels are appended as stored with no row padding, since 32-bit rows already fill whole 4-byte
  // units. The bytes must be in blue, green, red, alpha order to match the masks above.
  v.insert(v.end(), p.pixels.begin(), p.pixels.end());
  return v;
}

// Pixels are stored low byte first. For example, 0xFF102030 becomes the bytes 30 20 10 FF, which
// is the order EncodeBmp expects.
std::shared_ptr<platform::RPicture> SolidPicture(int32_t width, int32_t height, uint32_t argb) {
  auto p = std::make_shared<platform::RPicture>();
  p->width = width;
  p->height = height;
  p->pixels.resize(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < p->pixels.size(); i += 4) {
    p->pixels[i] = uint8_t(argb);
    p->pixels[i + 1] = uint8_t(argb >> 8);
    p->pixels[i + 2] = uint8_t(argb >> 16);
    p->pixels[i + 3] = uint8_t(argb >> 24);
  }
  return p;
}

// The version is written plain, and every setting goes into one compressed block after it.
void WriteGameSettingsBlock(CStream& s, const GameSettings& g, int32_t version) {
  s.WriteInteger(version);
  CStream b;
  b.WriteBoolean(g.full_screen);
  b.WriteBoolean(g.interpolate);
  b.WriteBoolean(g.no_border);
  b.WriteBoolean(g.show_cursor);
  b.WriteInteger(g.scaling);
  b.WriteBoolean(g.sizeable);
  b.WriteBoolean(g.stay_on_top);
  b.WriteInteger(g.window_color);
  b.WriteBoolean(g.set_resolution);
  b.WriteInteger(g.color_depth);
  b.WriteInteger(g.resolution);
  b.WriteInteger(g.frequency);
  b.WriteBoolean(g.no_border_buttons);
  b.WriteBoolean(g.vsync);
  b.WriteBoolean(g.disable_screensaver);
  b.WriteBoolean(g.key_f4_fullscreen);
  b.WriteBoolean(g.key_f1_info);
  b.WriteBoolean(g.key_esc_end);
  b.WriteBoolean(g.key_f5_f6_save_load);
  b.WriteBoolean(g.key_f9_screenshot);
  b.WriteBoolean(g.close_as_escape);
  b.WriteInteger(g.priority);
  b.WriteBoolean(g.freeze_inactive);
  b.WriteBoolean(g.show_progress_bar);
  // The two bar bitmaps are present only when show_progress_bar is true, so the fields after this
  // point shift with that flag.
  if (g.show_progress_bar) {
    WriteBitmap(b, g.bar_back);
    WriteBitmap(b, g.bar_front);
  }
  // The loading image is written whatever the progress-bar flag is, starting with its own presence
  // flag.
  WriteBitmap(b, g.loading_image);
  b.WriteBoolean(g.loading_transparent);
  b.WriteInteger(g.loading_alpha);
  b.WriteBoolean(g.stretch_progress_bar);
  b.WriteBoolean(g.show_errors);
  b.WriteBoolean(g.write_error_log);
  b.WriteBoolean(g.abort_on_errors);
  b.WriteBoolean(g.uninitialised_zero);
  s.WriteCompressedStream(b);
}
