// Image file decoding: JPEG, GIF (all frames, composed), PNG, BMP, TGA, PSD.
// Every decoder works on bytes in memory, checks sizes against the data before
// it allocates, and answers false on anything it cannot read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A decoded picture with straight alpha; pixels B, G, R, A, rows from the top.
struct RDecodedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Largest width or height and largest pixel count the decoders accept.
struct RImageLimits {
  int32_t max_side = 16384;
  int64_t max_pixels = int64_t(8192) * 8192;
};
// The limits in force. The fuzz targets lower them to 2048 and 1024 * 1024:
// every check and every path past it stays the same, but a few bytes of GIF
// may claim a canvas of tens of millions of pixels, and filling and copying
// that under the sanitizers takes longer than the time a fuzzer allows one
// input.
const RImageLimits& ImageLimits();
void SetImageLimits(const RImageLimits& limits);
// Whether a picture of that size is within both limits (and not empty).
bool ImageSizeAllowed(int64_t width, int64_t height);

// The width and height a PNG, GIF or JPEG header gives, read without
// decoding, so that a picture beyond the limits can be told from one that is
// no image; false for other bytes.
bool ReadImageSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);

// The first (or only) picture of any supported format; the format is
// recognised from the content, never from the file name.
bool DecodeImage(const uint8_t* data, size_t size, RDecodedImage& out);
bool DecodeImageFile(const std::string& path, RDecodedImage& out);

// Every frame of a GIF as the picture of the whole animation at that frame, at
// the logical screen size, over fill_bgra (bytes B, G, R, A packed as
// 0xAARRGGBB) where nothing was drawn. A frame whose disposal is 1 (leave in
// place) stays under the next frame; otherwise the canvas is filled again.
// Frame count is bounded by the data size. False when it is no readable GIF.
bool DecodeGifFrames(const uint8_t* data, size_t size, uint32_t fill_argb, std::vector<RDecodedImage>& frames);

}  // namespace platform
