// The settings and the pictures they hold.
#include "platform/images/bmp_picture.h"
#include "platform/images/image_decode.h"
#include "tools/build_game/section_readers.h"

namespace {

// This text is shared by the messages for settings pictures that cannot be read.
constexpr const char* kImageKinds = "a PNG, GIF, JPEG or BMP image";

void DecodeOrFail(RReadContext& c, const std::string& path, const std::string& file,
                  platform::RDecodedImage& image) {
  const std::vector<uint8_t> bytes = c.source.ReadFile(path, file);
  // Files are decoded with the general decoder only, so a GIF gives a single picture here.
  if (!platform::DecodeImage(bytes.data(), bytes.size(), image))
    c.source.Fail(path, "file \"" + file + "\" is not " + kImageKinds + " that can be read");
}

void Picture(RReadContext& c, CFields& f, const std::string& key, std::shared_ptr<platform::RPicture>& out) {
  std::string file;
  f.String(key, file);
  // An empty or missing file name leaves out unchanged, so the setting keeps whatever picture it
  // already had.
  if (!file.empty()) out = ReadPicture(c, f.PathOf(key), file);
}

}  // namespace

std::shared_ptr<platform::RPicture> ReadPicture(RReadContext& c, const std::string& path, const std::string& file) {
  platform::RDecodedImage image;
  DecodeOrFail(c, path, file, image);
  auto picture = std::make_shared<platform::RPicture>();
  picture->width = image.width;
  picture->height = image.height;
  // The decoder's pixel bytes are moved over as they are. Unlike sprite frames, they are not
  // repacked into 0xAARRGGBB.
  picture->pixels = std::move(image.pixels);
  return picture;
}


void ReadSettings(RReadContext& c, const RJson& value) {
  GameSettings& g = c.game.settings;
  CFields f(c.source, value, "settings");
  f.Bool("full_screen", g.full_screen);
  f.Bool("interpolate", g.interpolate);
  f.Bool("no_border", g.no_border);
  f.Bool("show_cursor", g.show_cursor);
  f.Int("scaling", g.scaling);
  f.Bool("sizeable", g.sizeable);
  f.Bool("stay_on_top", g.stay_on_top);
  f.Color("window_color", g.window_color);
  f.Bool("set_resolution", g.set_resolution);
  // Colour depth, resolution and frequency are stored as bounded indices: 0 to 2, 0 to 6 and 0 to
  // 5.
  f.Int("color_depth", g.color_depth, 0, 2);
  f.Int("resolution", g.resolution, 0, 6);
  f.Int("frequency", g.frequency, 0, 5);
  f.Bool("no_border_buttons", g.no_border_buttons);
  f.Bool("vsync", g.vsync);
  f.Bool("disable_screensaver", g.disable_screensaver);
  f.Bool("key_f4_fullscreen", g.key_f4_fullscreen);
  f.Bool("key_f1_info", g.key_f1_info);
  f.Bool("key_esc_end", g.key_esc_end);
  f.Bool("key_f5_f6_save_load", g.key_f5_f6_save_load);
  f.Bool("key_f9_screenshot", g.key_f9_screenshot);
  f.Bool("close_as_escape", g.close_as_escape);
  // The priority is stored as its position in this list, from 0 for "normal" to 2 for "highest".
  f.Choice("priority", g.priority, {"normal", "high", "highest"});
  f.Bool("freeze_inactive", g.freeze_inactive);
  f.Bool("show_progress_bar", g.show_progress_bar);
  // The three pictures are decoded while the settings are read. A file that cannot be read fails
  // at that picture's key.
  Picture(c, f, "bar_back", g.bar_back);
  Picture(c, f, "bar_front", g.bar_front);
  Picture(c, f, "loading_image", g.loading_image);
  f.Bool("loading_transparent", g.loading_transparent);
  // The loading alpha must lie from 0 to 255.
  f.Int("loading_alpha", g.loading_alpha, 0, 255);
  f.Bool("stretch_progress_bar", g.stretch_progress_bar);
  f.Bool("show_errors", g.show_errors);
  f.Bool("write_error_log", g.write_error_log);
  f.Bool("abort_on_errors", g.abort_on_errors);
  f.Bool("uninitialised_zero", g.uninitialised_zero);
  f.Done();
}
