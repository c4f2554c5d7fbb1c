// The PNG writer: exact bytes where the format fixes them and a round trip
// through an independent decoder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "graphics/bitmap.h"
#include "graphics/png.h"
#include "platform/images/image_decode.h"

namespace {
// PNG stores its integers big-endian.
uint32_t Be32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// For these small images the data chunk comes right after IHDR: 8 signature bytes plus 25 for IHDR
// put its length at 33 and its data at 41. The 4096-byte buffer is enough for them.
std::vector<uint8_t> InflateIdat(const std::vector<uint8_t>& png) {
  const uint32_t n = Be32(png, 33);
  std::vector<uint8_t> out(4096);
  uLongf len = out.size();
  EXPECT_EQ(uncompress(out.data(), &len, png.data() + 41, n), Z_OK);
  out.resize(len);
  return out;
}
}  // namespace

TEST(Png, OnePixelLayoutChunksAndCrc) {
  TBitmap32 b(1, 1);
  b.SetPixel(0, 0, 0xFFFF0000u);  // opaque red
  const std::vector<uint8_t> png = BuildPNGData(b);
  EXPECT_EQ(png[0], 0x89);
  // IHDR has 13 data bytes; its width sits at 16, bit depth at 24 (8) and colour type at 25 (6,
  // RGBA).
  EXPECT_EQ(Be32(png, 8), 13u);
  EXPECT_EQ(Be32(png, 16), 1u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 6);
  // The CRC covers the chunk type and data: 4 + 13 = 17 bytes from offset 12.
  EXPECT_EQ(Be32(png, 29), uint32_t(crc32(0, png.data() + 12, 17)));
  // One row: filter byte 0, then R, G, B, A of opaque red.
  EXPECT_EQ(InflateIdat(png), (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0x00, 0xFF}));
  const std::vector<uint8_t> iend(png.end() - 12, png.end());
  // A zero-length chunk is fixed byte for byte, CRC included, so the last 12 bytes are compared
  // whole.
  EXPECT_EQ(iend, (std::vector<uint8_t>{0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}));
  const uint32_t n = Be32(png, 33);
  // The data chunk's CRC covers its type at 37 plus its n data bytes.
  EXPECT_EQ(Be32(png, 41 + n), uint32_t(crc32(0, png.data() + 37, n + 4)));
}

TEST(Png, SizesTwoByTwoAndEmpty) {
  // Each row is 1 filter byte plus 2 * 4 pixel bytes = 9; two rows make 18.
  EXPECT_EQ(InflateIdat(BuildPNGData(TBitmap32(2, 2))).size(), 18u);
  const std::vector<uint8_t> empty = BuildPNGData(TBitmap32());
  EXPECT_EQ(Be32(empty, 16), 0u);
  EXPECT_EQ(Be32(empty, 20), 0u);
  // A 0x0 image has no rows, so the compressed data expands to nothing.
  EXPECT_TRUE(InflateIdat(empty).empty());
}

TEST(Png, RoundTripThroughAnIndependentDecoderWhateverTheExtension) {
  TBitmap32 b(3, 2);
  // Alphas range from 0 to 0xFF. Exact equality below shows colours are stored unpremultiplied,
  // even where alpha is 0.
  const uint32_t px[6] = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0x01020304u, 0xFFFFFFFFu, 0x7F7F7F7Fu};
  for (int i = 0; i < 6; ++i) b.Pixels()[i] = px[i];
  // The .bmp name still gets PNG bytes, which the decoder reads.
  const std::string path = (std::filesystem::temp_directory_path() / "graphics_png_test.bmp").string();
  ASSERT_TRUE(b.SaveToFile(path));
  platform::RDecodedImage d;
  ASSERT_TRUE(platform::DecodeImageFile(path, d));
  ASSERT_EQ(d.width, 3);
  ASSERT_EQ(d.height, 2);
  for (int i = 0; i < 6; ++i) {
    const uint32_t got = uint32_t(d.pixels[size_t(i) * 4]) | uint32_t(d.pixels[size_t(i) * 4 + 1]) << 8 |
                         uint32_t(d.pixels[size_t(i) * 4 + 2]) << 16 | uint32_t(d.pixels[size_t(i) * 4 + 3]) << 24;
    EXPECT_EQ(got, px[i]) << i;
  }
  std::filesystem::remove(path);
  // A folder that does not exist makes the save return false.
  EXPECT_FALSE(b.SaveToFile("/nonexistent-folder/x.png"));
}
