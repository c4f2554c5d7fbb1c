// Image files made into frames the way the authoring tool imports them.
#include <algorithm>

#include "graphics/bitmap.h"
#include "graphics/bitmap_effects.h"
#include "platform/images/image_decode.h"
#include "tools/build_game/section_readers.h"

namespace {

bool IsGif(const std::vector<uint8_t>& b) { return b.size() >= 6 && std::equal(b.begin(), b.begin() + 3, "GIF"); }

// Straight-alpha B, G, R, A bytes to the bitmap's 0xAARRGGBB pixels; x0 and
// width pick a strip.
std::unique_ptr<TBitmap32> Frame(const platform::RDecodedImage& image, int32_t x0, int32_t width) {
  // The frame is as tall as the whole image; only the horizontal span is limited to the strip that
  // starts at column x0.
  auto frame = TBitmap32::CreateSized(width, image.height);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Each pixel is four bytes, row by row across the full decoded width. For example, with an
      // image 100 wide, a strip at x0 = 50, y = 2 and x = 3, the index is (2 * 100 + 53) * 4 =
      // 1012.
      const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x0 + x)) * 4];
      // Byte 3 (alpha) goes to the top byte, then byte 2 (red), byte 1 (green) and byte 0 (blue),
      // which gives 0xAARRGGBB.
      frame->SetPixel(x, y, uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
  return frame;
}

// An image the decoders refuse for its size alone fails naming the limit.
void CheckImageSize(RReadContext& c, const std::string& path, const std::string& file,
                    const std::vector<uint8_t>& bytes) {
  int32_t width = 0, height = 0;
  // This returns quietly when the header's size cannot be read or the size is within the limits,
  // so a message is raised only for an image that is readable but too large.
  if (!platform::ReadImageSize(bytes.data(), bytes.size(), width, height) ||
      platform::ImageSizeAllowed(width, height))
    return;
  const platform::RImageLimits& limits = platform::ImageLimits();
  c.source.Fail(path, "file \"" + file + "\" is " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels; an image may be at most " + std::to_string(limits.max_side) +
                          " pixels wide and high, and have at most " + std::to_string(limits.max_pixels) +
                          " pixels");
}

}  // namespace

std::vector<std::unique_ptr<TBitmap32>> ReadImageFrames(RReadContext& c, const std::string& path,
                                                        const std::string& file, int32_t strips, bool remove_back,
                                                        bool smooth) {
  const std::vector<uint8_t> bytes = c.source.ReadFile(path, file);
  // The vector starts with one element so that the single-image decoder has a slot to fill. The
  // GIF decoder fills the same vector, which is why its emptiness is checked as well.
  std::vector<platform::RDecodedImage> images(1);
  const bool decoded = IsGif(bytes) ? platform::DecodeGifFrames(bytes.data(), bytes.size(), 0, images)
                                    : platform::DecodeImage(bytes.data(), bytes.size(), images[0]);
  // The size check runs before the generic message, so an oversized image is reported by its size
  // rather than as unreadable.
  if (!decoded || images.empty()) CheckImageSize(c, path, file, bytes);
  if (!decoded || images.empty())
    c.source.Fail(path, "file \"" + file + "\" is not a PNG, GIF, JPEG or BMP image that can be read");
  std::vector<std::unique_ptr<TBitmap32>> frames;
  // A GIF with several frames keeps its own frames and ignores strips. Only a single image with
  // more than one strip is cut.
  if (images.size() > 1 || strips <= 1) {
    for (const platform::RDecodedImage& image : images) frames.push_back(Frame(image, 0, image.width));
  } else {
    // Integer division drops leftover columns: 203 pixels in 4 strips gives 50 each, taken at 0,
    // 50, 100 and 150, and the last 3 columns are unused. A 3-pixel image in 4 strips gives 0.
    const int32_t width = images[0].width / strips;
    if (width < 1)
      c.source.Fail(path, "\"" + file + "\" is too narrow to be cut into " + std::to_string(strips) + " frames");
    for (int32_t i = 0; i < strips; ++i) frames.push_back(Frame(images[0], i * width, width));
  }
  // The order matters: the corner colour is made transparent first, smoothing then works on the
  // edges that leaves, and bleeding comes last, once transparency is final.
  for (auto& frame : frames) {
    if (remove_back) MakeCornerColorTransparent(frame.get(), 0);
    if (smooth) SmoothTransparentEdges(frame.get());
    if (remove_back) BleedIntoTransparentPixels(frame.get());
  }
  return frames;
}
