// A packed game heard through a real audio device: SDL's disk driver writes
// what the device plays (32-bit float stereo at 44.1 kHz) to a file, where
// the game's wave sound and its MIDI song are found again.
#include <cmath>
#include <fstream>

#include "core/world/room.h"
#include "core/resources/sound.h"
#include "base/stream.h"
#include "tests/support/fixtures/e2e_game.h"
#include "tests/support/fixtures/sound_fixtures.h"

namespace fs = std::filesystem;
using namespace soundtest;

namespace e2e {
namespace {

std::shared_ptr<CSound> SoundOf(const std::vector<uint8_t>& bytes, int32_t kind, const std::string& type) {
  auto sound = std::make_shared<CSound>();
  sound->kind = kind;
  sound->file_type = type;
  sound->file_name = "sound" + type;
  sound->data = std::make_unique<CStream>(bytes);
  return sound;
}

std::vector<float> ReadFloats(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// Share of a window's energy (left side) at one frequency.
double ToneShare(const std::vector<float>& lr, size_t first, size_t count, double hz) {
  double re = 0, im = 0, total = 0;
  for (size_t i = 0; i < count; ++i) {
    const double v = lr[2 * (first + i)];
    re += v * std::cos(2 * kPi * hz * double(i) / kRate);
    im += v * std::sin(2 * kPi * hz * double(i) / kRate);
    total += v * v;
  }
  return total > 0 ? 2 * (re * re + im * im) / double(count) / total : 0;
}

using GameSound = PackedGameRun;

TEST_F(GameSound, WaveFromTheRoomAndMidiFromAnAlarmReachTheDevice) {
  // The room's creation code plays a 440 Hz wave of 0.3 s; an alarm about
  // 0.8 s later plays a one-note song through the synthesiser.
  const std::vector<float> tone = Sine(440, kRate * 3 / 10, 0.5);
  GameDesc game;
  game.sounds = {{true, "snd_tone", SoundOf(FloatWave(tone), 0, ".wav")},
                 {true, "snd_song", SoundOf(OneNoteMidi(72, 480, 0), 1, ".mid")}};
  game.objects = {{true, "obj_music", ObjectWith(-1, 0, {{0, 0, "alarm[0] = 25;"}, {2, 0, "sound_play(1);"}})}};
  auto room = std::make_shared<CRoom>();
  room->width = 64;
  room->height = 48;
  room->speed = 30;
  room->creation_code = "sound_play(0);";
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_sound", room}};
  game.last_instance_id = 100001;
  const std::string exe = Pack(game);
  const fs::path disk = dir_ / "audio.raw";
  auto r = Run({exe}, Environment({"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk",
                                   "SDL_DISKAUDIOFILE=" + disk.string(), "VANTREL_MAX_STEPS=75"}));
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err.find("No sound device"), std::string::npos) << r.err;

  const std::vector<float> out = ReadFloats(disk);
  const size_t frames = out.size() / 2;
  ASSERT_GT(frames, size_t(kRate));  // more than a second was played
  // The wave, at its own level and pitch on both sides.
  size_t start = 0;
  while (start < frames && std::fabs(out[2 * start]) < 1e-6f) ++start;
  ASSERT_LT(start + tone.size(), frames) << "no sound at all";
  const size_t window = 4410;
  const size_t middle = start + tone.size() / 2 - window / 2;
  EXPECT_GT(ToneShare(out, middle, window, 440), 0.95);
  EXPECT_NEAR(Rms(out, 0, middle, window), 0.5 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(Rms(out, 1, middle, window), 0.5 / std::sqrt(2.0), 0.02);
  // Silence after it, then the song: sound of another pitch.
  const size_t after = start + tone.size() + window;
  ASSERT_LT(after + window, frames);
  EXPECT_LT(Rms(out, 0, after, window), 1e-3);
  bool song_heard = false;
  for (size_t at = after; at + window <= frames && !song_heard; at += window)
    song_heard = Rms(out, 0, at, window) > 1e-3 && ToneShare(out, at, window, 440) < 0.5;
  EXPECT_TRUE(song_heard);
}

}  // namespace
}  // namespace e2e
