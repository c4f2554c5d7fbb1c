// Image file decoding: GIF frame composition, JPEG, files loaded as bitmaps,
// and broken input answered with false.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "graphics/bitmap.h"
#include "graphics/png.h"
#include "platform/images/image_decode.h"
#include "tests/support/fixtures/image_files.h"

namespace {
// Packs a pixel's four bytes low byte first, so byte 2 is red and byte 3 alpha, matching the
// 0xAARRGGBB constants below.
uint32_t At(const platform::RDecodedImage& img, int x, int y) {
  const uint8_t* p = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string WriteTemp(const std::string& name, const unsigned char* data, size_t size) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}
}  // namespace

TEST(ImageDecode, GifFramesAreComposedWithTheirDisposal) {
  // Fill colour for canvas areas that no frame covers. It shows where a disposed frame has been
  // cleared.
  const uint32_t fill = 0xFF408000u;
  std::vector<platform::RDecodedImage> frames;
  // Each frame in the output is a whole composed canvas, not just the frame's own rectangle.
  ASSERT_TRUE(platform::DecodeGifFrames(kAnimatedGif, sizeof kAnimatedGif, fill, frames));
  ASSERT_EQ(frames.size(), 3u);
  const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u;
  EXPECT_EQ(At(frames[0], 3, 3), red);
  EXPECT_EQ(At(frames[1], 2, 2), red);  // transparent pixel shows the kept frame
  EXPECT_EQ(At(frames[1], 3, 3), blue);
  EXPECT_EQ(At(frames[1], 0, 0), red);
  EXPECT_EQ(At(frames[2], 0, 0), green);
  EXPECT_EQ(At(frames[2], 3, 3), fill);  // frame 1 was disposed
}

TEST(ImageDecode, JpegAndFilesLoadedAsBitmaps) {
  platform::RDecodedImage jpeg;
  ASSERT_TRUE(platform::DecodeImage(kOrangeJpeg, sizeof kOrangeJpeg, jpeg));
  EXPECT_EQ(jpeg.width, 8);
  const uint32_t p = At(jpeg, 4, 4);
  // JPEG is lossy, so each channel of the orange is checked within 3.
  EXPECT_NEAR(int((p >> 16) & 0xFF), 255, 3);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 3);
  EXPECT_NEAR(int(p & 0xFF), 0, 3);

  // A picture's transparent parts arrive as opaque near-white.
  TBitmap32 alpha(2, 1);
  alpha.SetPixel(0, 0, 0xFF0000FFu);
  const std::string png = (std::filesystem::temp_directory_path() / "graphics_decode.png").string();
  ASSERT_TRUE(alpha.SaveToFile(png));
  TBitmap32 loaded;
  ASSERT_TRUE(loaded.LoadFromFile(png));
  EXPECT_EQ(loaded.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(loaded.Pixel(1, 0), 0xFFFEFFFFu);
  std::filesystem::remove(png);

  // The upper-case extension still loads. Red at (3,3) is frame 0's colour (frame 1 has blue
  // there), so the first frame is what gets loaded.
  const std::string gif = WriteTemp("graphics_decode.GIF", kAnimatedGif, sizeof kAnimatedGif);
  ASSERT_TRUE(loaded.LoadFromFile(gif));
  EXPECT_EQ(loaded.Pixel(3, 3), 0xFFFF0000u);
  std::filesystem::remove(gif);
  // A missing file returns false rather than failing the process.
  EXPECT_FALSE(loaded.LoadFromFile("/nonexistent/picture.png"));
}

TEST(ImageDecode, BrokenAndTruncatedFilesGiveFalse) {
  TBitmap32 b(1, 1);
  // A valid one-pixel PNG; the cases below are cut from it.
  const std::vector<uint8_t> png = BuildPNGData(b);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"garbage", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 30)},
      {"png without data", std::vector<uint8_t>(png.begin(), png.begin() + 45)},
      {"jpeg cut", std::vector<uint8_t>(kOrangeJpeg, kOrangeJpeg + sizeof kOrangeJpeg / 2)},
      {"jpeg marker only", {0xFF, 0xD8, 0xFF, 0xE0}},
      {"gif header only", std::vector<uint8_t>(kAnimatedGif, kAnimatedGif + 13)},
      {"gif cut in frame 0", std::vector<uint8_t>(kAnimatedGif, kAnimatedGif + 40)},
  };
  for (const Case& c : cases) {
    platform::RDecodedImage out;
    // what names the case that decoded when it should not have.
    EXPECT_FALSE(platform::DecodeImage(c.bytes.data(), c.bytes.size(), out)) << c.what;
  }
  // A data chunk claiming more bytes than the file has.
  std::vector<uint8_t> long_chunk = png;
  // Finds the data chunk's type. PNG stores a chunk's 4-byte big-endian length right before it, so
  // idat - 4 is the length's most significant byte.
  const size_t idat = size_t(std::search(png.begin(), png.end(), "IDAT", "IDAT" + 4) - png.begin());
  // Guards the idat - 4 index below against a search that found nothing.
  ASSERT_LT(idat, png.size());
  // The length becomes at least 0x39000000 bytes, far past the end of the file.
  long_chunk[idat - 4] = 0x39;
  platform::RDecodedImage cut;
  EXPECT_FALSE(platform::DecodeImage(long_chunk.data(), long_chunk.size(), cut));
  // A header claiming far more pixels than any data could hold.
  std::vector<uint8_t> huge = png;
  // Byte 16 is the most significant byte of the IHDR width. The header CRC is left as it was.
  huge[16] = 0x7F;  // width 0x7F000001
  platform::RDecodedImage out;
  EXPECT_FALSE(platform::DecodeImage(huge.data(), huge.size(), out));
  const std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                    0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0};
  // This short BMP buffer must also give false.
  EXPECT_FALSE(platform::DecodeImage(bmp.data(), bmp.size(), out));
}

// Run-length TGA: a picture its packets fill is read; the same header with a
// size no packets could cover is refused instead of decoded from zeros.
TEST(ImageDecode, RunLengthPicturesMustFitTheirData) {
  // Width and height are each written little-endian as side. Every packet adds 128 pixels, so the
  // pixel count that packets supply is packets * 128.
  auto gray_rle = [](int side, int packets) {
    std::vector<uint8_t> t = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              uint8_t(side), uint8_t(side >> 8), uint8_t(side), uint8_t(side >> 8), 8, 0x20};
    for (int i = 0; i < packets; ++i) t.insert(t.end(), {0xFF, 0x80});  // 128 pixels of grey 0x80
    return t;
  };
  platform::RDecodedImage out;
  // 256 * 256 / 128 = 512 packets cover exactly the 65536 pixels.
  const std::vector<uint8_t> full = gray_rle(256, 256 * 256 / 128);
  ASSERT_TRUE(platform::DecodeImage(full.data(), full.size(), out));
  EXPECT_EQ(out.width, 256);
  // A grey of 0x80 becomes equal red, green and blue with full alpha.
  EXPECT_EQ(At(out, 255, 255), 0xFF808080u);
  // 4096 * 4096 pixels would need 131072 packets; 4 packets give only 512 pixels.
  const std::vector<uint8_t> claimed = gray_rle(4096, 4);
  EXPECT_FALSE(platform::DecodeImage(claimed.data(), claimed.size(), out));
}
