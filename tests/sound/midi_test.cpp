// Standard MIDI file reading: timing through the tempo map, running status,
// and damaged files refused without reading past their end.
#include <gtest/gtest.h>

#include "sound/sound_midi.h"
#include "tests/support/fixtures/sound_fixtures.h"

using namespace soundtest;

namespace {

std::vector<uint8_t> FileWithTrack(std::vector<uint8_t> track, uint16_t division = 480, uint16_t format = 0) {
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), 0, 1,
                            uint8_t(division >> 8), uint8_t(division), 'M', 'T', 'r', 'k'};
  uint32_t n = uint32_t(track.size());
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(n >> (8 * i)));
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

TEST(MidiFile, TimesFollowTheTempoMap) {
  // Note on at 0, tempo 60 bpm at tick 480 (0.5 s), note off 480 ticks later
  // (1 s more), running status for a second note on.
  auto file = FileWithTrack({0x00, 0x90, 60, 100,                  // note on
                             0x83, 0x60, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40,  // +480: tempo 1000000 us
                             0x83, 0x60, 0x80, 60, 0,             // +480: note off
                             0x00, 0x90, 62, 90,                   // note on
                             0x00, 64, 80,                         // running status
                             0x00, 0xFF, 0x2F, 0x00});
  RMidiSong song;
  ASSERT_TRUE(ParseMidiFile(file.data(), file.size(), song));
  ASSERT_EQ(song.events.size(), 4u);
  EXPECT_DOUBLE_EQ(song.events[0].time, 0.0);
  EXPECT_DOUBLE_EQ(song.events[1].time, 1.5);
  EXPECT_EQ(song.events[1].status, 0x80);
  EXPECT_EQ(song.events[3].status, 0x90);
  EXPECT_EQ(song.events[3].data1, 64);
  EXPECT_DOUBLE_EQ(song.length, 1.5);
  EXPECT_TRUE(LooksLikeMidi(file.data(), file.size()));
}

TEST(MidiFile, DamagedFilesAreRefused) {
  auto good = OneNoteMidi();
  std::vector<std::vector<uint8_t>> bad = {
      std::vector<uint8_t>(good.begin(), good.begin() + 10),       // header cut
      std::vector<uint8_t>(good.begin(), good.end() - 3),          // track shorter than its length
      FileWithTrack({0x00, 60, 100}),                              // data byte with no running status
      FileWithTrack({0x00, 0xFF, 0x51, 0x7F}),                     // meta length past the end
      FileWithTrack({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1}),  // delta longer than 4 bytes
      FileWithTrack({0x00, 0x90, 60, 100}, 0),                     // division 0
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    RMidiSong song;
    EXPECT_FALSE(ParseMidiFile(bad[i].data(), bad[i].size(), song)) << i;
  }
}

}  // namespace
