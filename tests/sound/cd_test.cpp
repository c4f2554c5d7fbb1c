// CD audio: the command strings each operation sends, checked on a recording
// device, and the answers without a disc.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/cd_device.h"
#include "sound/cd_audio.h"

namespace {

// For each test the fixture points the platform at a recording device, which logs every command
// string it is sent and answers queries from `replies`; the replies describe a disc that is
// present, has 12 tracks and is playing.
class CdAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMciDevice(&device);
    // The position reply is in tmsf form; the position test expects track 3 and 135000, which is
    // (2 * 60 + 15) * 1000, so the last field adds nothing to that figure.
    device.replies = {{"status cdaudio media present", "true"},
                      {"status cdaudio number of tracks", "12"},
                      {"status cdaudio mode", "playing"},
                      {"status cdaudio position", "03:02:15:40"}};
  }
  // Setting the device back to null leaves no recorder behind for tests that run afterwards.
  void TearDown() override { platform::SetMciDevice(nullptr); }
  // The commands sent after the last presence query.
  std::vector<std::string> AfterPresence() const {
    auto& c = device.commands;
    // If no presence query was recorded, `it` is `rend()` and its `base()` is `begin()`, so the
    // whole list is returned.
    auto it = std::find(c.rbegin(), c.rend(), "status cdaudio media present");
    // `base()` of a reverse iterator points one element past the one it finds, so the presence
    // query itself is left out.
    return std::vector<std::string>(it.base(), c.end());
  }
  platform::CMciRecorder device;
};

TEST_F(CdAudio, PlayChoosesTheEndOfTheRange) {
  // Each tail is expected after the opening two commands, with later presence queries removed. In
  // the 3 to 5 case the play ends before track 6. In the 3 to 12 case the last track is the disc's
  // last, so no end is sent. In the 0 to 2 case the start is raised to 1. In the 5 to 3 case the
  // range is reversed and nothing is played.
  struct {
    int first, last;
    std::vector<std::string> tail;
  } cases[] = {
      {3, 5, {"set cdaudio time format tmsf wait", "open cdaudio", "open cdaudio", "status cdaudio number of tracks",
              "play cdaudio from 3 to 6"}},
      {3, 12, {"set cdaudio time format tmsf wait", "open cdaudio", "open cdaudio", "status cdaudio number of tracks",
               "play cdaudio from 3"}},
      {0, 2, {"set cdaudio time format tmsf wait", "open cdaudio", "open cdaudio", "status cdaudio number of tracks",
              "play cdaudio from 1 to 3"}},
      {5, 3, {"set cdaudio time format tmsf wait"}},  // nothing after the time format
  };
  for (const auto& c : cases) {
    device.commands.clear();
    PlayCd(c.first, c.last);
    // The track count query asks for presence again; compare from the first one.
    auto& all = device.commands;
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], "open cdaudio");
    EXPECT_EQ(all[1], "status cdaudio media present");
    std::vector<std::string> tail(all.begin() + 2, all.end());
    // Every further presence query is removed, so the tail holds only the commands that differ
    // between cases.
    tail.erase(std::remove(tail.begin(), tail.end(), "status cdaudio media present"), tail.end());
    EXPECT_EQ(tail, c.tail) << c.first << "-" << c.last;
  }
}

TEST_F(CdAudio, PositionsAreReadFromTheTmsfReply) {
  EXPECT_EQ(GetCdTrack(), 3);
  EXPECT_EQ(GetCdTrackPosition(), 135000);
  device.commands.clear();
  SetCdTrackPosition(75500);
  // 75500 ms is 1 min 15.5 s, and the play command carries it as 3:1:15, so the half second is
  // dropped. The time format is set back after the play.
  EXPECT_EQ(AfterPresence(), (std::vector<std::string>{"status cdaudio mode", "play cdaudio from 3:1:15",
                                                       "set cdaudio time format tmsf"}));
  // A stopped disc is sought to the raw value instead of played, and the tmsf format is still
  // restored last.
  device.replies["status cdaudio mode"] = "stopped";
  device.commands.clear();
  SetCdPosition(4000);
  EXPECT_EQ(device.commands.back(), "set cdaudio time format tmsf");
  EXPECT_EQ(device.commands[device.commands.size() - 2], "seek cdaudio to 4000");
}

TEST_F(CdAudio, TrackLengthOutsideTheDiscAsksNothingMore) {
  // Tracks 0 and 13 lie outside 1 to 12, so no time-format change may be sent for them.
  for (int track : {0, 13}) {
    device.commands.clear();
    EXPECT_EQ(GetCdTrackLength(track), 0);
    for (const auto& c : device.commands) EXPECT_EQ(c.find("time format"), std::string::npos) << c;
  }
  device.replies["status cdaudio length track 2"] = "215000";
  EXPECT_EQ(GetCdTrackLength(2), 215000);
}

TEST_F(CdAudio, AStoppedDiscCountsAsPaused) {
  device.replies["status cdaudio mode"] = "stopped";
  EXPECT_TRUE(IsCdPaused());
  EXPECT_FALSE(IsCdPlaying());
}

// This test uses no fixture, so no recorder is installed here and each query gives its no-disc
// answer.
TEST(CdNoDrive, AnswersNoDisc) {
  EXPECT_FALSE(IsCdPresent());
  EXPECT_EQ(GetCdTrackCount(), 0);
  EXPECT_EQ(GetCdLength(), 0);
  EXPECT_EQ(GetCdTrackPosition(), 0);
  EXPECT_FALSE(IsCdPaused());
  // Only the digits are kept, so "1a2:3" gives 123, and a string with no digits gives 0.
  EXPECT_EQ(ParseMciNumber("1a2:3"), 123);
  EXPECT_EQ(ParseMciNumber("none"), 0);
}

}  // namespace
