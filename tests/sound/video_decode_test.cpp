// Video files decoded for splashes: pictures with their colours and times,
// rewinding, the sound track at the device's rate, and files that are
// damaged or no video at all failing cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/video/video_decode.h"
#include "tests/support/fixtures/video_files.h"

namespace {

using platform::CVideoDecoder;
using platform::RVideoFrame;

// Each test gets its own temporary directory, made in SetUp and removed with everything in it by
// TearDown, so files written by one test never reach another.
class VideoDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name joins gtest's random seed with the current test's name, so tests running
    // at the same time or in repeated runs pick different directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("video_decode_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Files that are never written, such as "missing.mkv" below, still get a path here; it simply
  // names nothing on disk.
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void WriteBytes(const std::string& path, const std::string& bytes) const {
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before any decoder opens it; an empty string leaves an empty file.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte of the file unchanged, zero bytes included, so a cut copy can be taken from
    // it with substr.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

// One colour per picture; the first test expects picture i at 0.1 * i seconds, so picture 3 is at
// 0.3 s.
const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

TEST_F(VideoDecode, PicturesComeInOrderWithTheirColoursAndTimesAndAgainAfterRewind) {
  videotest::RTestVideo v;
  v.colours = kColours;
  ASSERT_TRUE(videotest::WriteTestVideo(Path("a.mkv"), v));
  CVideoDecoder d;
  ASSERT_TRUE(d.Open(Path("a.mkv")));
  EXPECT_EQ(d.Width(), 32);
  EXPECT_EQ(d.Height(), 24);
  RVideoFrame f;
  for (size_t i = 0; i < kColours.size(); ++i) {
    ASSERT_TRUE(d.NextFrame(f)) << i;
    ASSERT_EQ(f.pixels.size(), 32u * 24u);
    // Pixels are compared as the colour with a full alpha byte on top; checking both the first and
    // the last pixel shows the whole 32 x 24 picture has the colour.
    EXPECT_EQ(f.pixels[0], 0xFF000000u | kColours[i]) << i;
    EXPECT_EQ(f.pixels[32 * 24 - 1], 0xFF000000u | kColours[i]) << i;
    EXPECT_NEAR(f.time, 0.1 * double(i), 0.002) << i;
  }
  EXPECT_FALSE(d.NextFrame(f)) << "the stream has ended";
  // After the stream has ended, Rewind must restart from the first picture at time 0.
  ASSERT_TRUE(d.Rewind());
  ASSERT_TRUE(d.NextFrame(f));
  EXPECT_EQ(f.pixels[0], 0xFF000000u | kColours[0]);
  EXPECT_NEAR(f.time, 0.0, 0.002);
}

TEST_F(VideoDecode, TheSoundTrackComesAsStereoAtTheDeviceRate) {
  videotest::RTestVideo v;
  v.colours = kColours;
  v.sound_seconds = 0.4;
  ASSERT_TRUE(videotest::WriteTestVideo(Path("a.mkv"), v));
  platform::RPcmSound pcm;
  ASSERT_TRUE(platform::DecodeVideoSound(Path("a.mkv"), pcm));
  EXPECT_EQ(pcm.channels, 2);
  // The frame count may be off by up to 2% of a second's worth of frames at the device rate.
  EXPECT_NEAR(double(pcm.Frames()), 0.4 * platform::kAudioRate, 0.02 * platform::kAudioRate);
  const size_t mid = pcm.Frames() / 2;
  // The middle frame keeps the check away from any ramp at either end; left and right are expected
  // at opposite signs.
  EXPECT_NEAR(pcm.samples[2 * mid], 0.25, 0.01);
  EXPECT_NEAR(pcm.samples[2 * mid + 1], -0.25, 0.01);

  v.sound_seconds = 0;
  ASSERT_TRUE(videotest::WriteTestVideo(Path("mute.mkv"), v));
  // `pcm` still holds the previous track here, so the next check also shows that a failed decode
  // empties it.
  EXPECT_FALSE(platform::DecodeVideoSound(Path("mute.mkv"), pcm)) << "no sound track";
  EXPECT_EQ(pcm.Frames(), 0u);
}

TEST_F(VideoDecode, FilesWithoutAPictureFailToOpenAndDamagedOnesEndEarly) {
  videotest::RTestVideo v;
  v.colours = {};
  v.sound_seconds = 0.2;
  ASSERT_TRUE(videotest::WriteTestVideo(Path("sound_only.mkv"), v));
  WriteBytes(Path("text.mkv"), "this is no video at all, only a line of text\n");
  WriteBytes(Path("empty.mkv"), "");
  std::string noise(4096, '\0');
  // The bytes come from a fixed formula, so every run writes the same file and a failure can be
  // reproduced.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) >> 3);
  WriteBytes(Path("noise.avi"), noise);
  // For every file, whether it was refused or never existed, the decoder must stay closed and give
  // no picture.
  for (const char* name : {"sound_only.mkv", "text.mkv", "empty.mkv", "noise.avi", "missing.mkv"}) {
    CVideoDecoder d;
    EXPECT_FALSE(d.Open(Path(name))) << name;
    EXPECT_FALSE(d.IsOpen()) << name;
    RVideoFrame f;
    EXPECT_FALSE(d.NextFrame(f)) << name;
  }

  // Cut at several points: either refused at opening or fewer pictures.
  v.colours = kColours;
  v.sound_seconds = 0.4;
  ASSERT_TRUE(videotest::WriteTestVideo(Path("whole.mkv"), v));
  const std::string whole = ReadBytes(Path("whole.mkv"));
  // Cuts at 16 bytes, a third, a half and 40 bytes short of the end.
  for (size_t cut : {size_t(16), whole.size() / 3, whole.size() / 2, whole.size() - 40}) {
    WriteBytes(Path("cut.mkv"), whole.substr(0, cut));
    CVideoDecoder d;
    int pictures = 0;
    // A cut file may still open; reading stops at 10 pictures so that a decoder repeating pictures
    // cannot keep the loop running.
    if (d.Open(Path("cut.mkv"))) {
      RVideoFrame f;
      while (pictures < 10 && d.NextFrame(f)) ++pictures;
    }
    EXPECT_LE(pictures, 4) << cut;
    platform::RPcmSound pcm;
    // The result is ignored: a cut file may fail or succeed, and only the length of what was
    // decoded is bounded, slightly above the 0.4 s written.
    platform::DecodeVideoSound(Path("cut.mkv"), pcm);
    EXPECT_LE(pcm.Frames(), size_t(0.41 * platform::kAudioRate)) << cut;
  }
}

}  // namespace
