// A packed game heard through a real audio device: SDL's disk driver writes
// what the device plays (32-bit float stereo at 44.1 kHz) to a file, where
// the game's wave sounds and its MIDI song are found again, each whole.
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

// Waves at other rates than the device's, 8 and 16 bits, mono and stereo,
// each a constant level, played one after the other: each is heard for as
// long as it lasts, to its last frame. The levels alternate in sign, so two
// sounds that follow without a silence between are still told apart.
TEST_F(GameSound, WavesAtEveryRatePlayToTheirEnd) {
  struct {
    int rate, channels, bits;
    double seconds;
    float left, right;
  } waves[] = {{22050, 1, 16, 0.5, 0.5f, 0.5f},
               {11025, 1, 16, 0.5, -0.375f, -0.375f},
               {48000, 2, 8, 0.25, 0.25f, 0.5f},
               {96000, 2, 16, 0.25, -0.5f, -0.25f},
               {44100, 1, 16, 0.25, 0.5f, 0.5f}};
  GameDesc game;
  int index = 0;
  for (const auto& w : waves) {
    std::vector<float> samples;
    for (long i = 0, n = std::lround(w.seconds * w.rate); i < n; ++i) {
      samples.push_back(w.left);
      if (w.channels == 2) samples.push_back(w.right);
    }
    game.sounds.push_back(
        {true, "snd_" + std::to_string(index++), SoundOf(PcmWave(samples, w.channels, w.rate, w.bits), 0, ".wav")});
  }
  // Each sound starts some steps after the one before has stopped; the game
  // ends some steps after the last.
  const std::string step = "if (n == 0 || !sound_isplaying(n - 1)) { wait += 1; if (wait > 8) { if (n < " +
                           std::to_string(std::size(waves)) +
                           ") { sound_play(n); n += 1; wait = 0; } else game_end(); } }";
  game.objects = {{true, "obj_player", ObjectWith(-1, 0, {{0, 0, "n = 0; wait = 0;"}, {3, 0, step}})}};
  auto room = std::make_shared<CRoom>();
  room->width = 64;
  room->height = 48;
  room->speed = 30;
  room->instance_records = {{0, 0, 0, 100001, ""}};
  game.rooms = {{true, "rm_waves", room}};
  game.last_instance_id = 100001;
  const std::string exe = Pack(game);
  const fs::path disk = dir_ / "audio.raw";
  auto r = Run({exe}, Environment({"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk",
                                   "SDL_DISKAUDIOFILE=" + disk.string(), "VANTREL_MAX_STEPS=9000"}));
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err.find("No sound device"), std::string::npos) << r.err;

  // The runs of sound on the left side, each of one sign.
  const std::vector<float> out = ReadFloats(disk);
  struct Heard {
    size_t first, frames;
  };
  std::vector<Heard> heard;
  for (size_t j = 0; j < out.size() / 2; ++j) {
    const float v = out[2 * j];
    if (std::fabs(v) < 1e-3f) continue;
    if (!heard.empty() && heard.back().first + heard.back().frames == j && (out[2 * (j - 1)] > 0) == (v > 0))
      ++heard.back().frames;
    else
      heard.push_back({j, 1});
  }
  ASSERT_EQ(heard.size(), std::size(waves));
  for (size_t k = 0; k < heard.size(); ++k) {
    const auto& w = waves[k];
    SCOPED_TRACE(testing::Message() << w.rate << " Hz, " << w.channels << " channels, " << w.bits << " bits");
    const double exact = double(std::lround(w.seconds * w.rate)) * kRate / w.rate;
    EXPECT_NEAR(double(heard[k].frames), exact, 1.0) << "heard " << double(heard[k].frames) / kRate << " s";
    const size_t last = heard[k].first + heard[k].frames - 1;
    EXPECT_NEAR(out[2 * last], w.left, 0.01);
    EXPECT_NEAR(out[2 * last + 1], w.right, 0.01);
  }
}

}  // namespace
}  // namespace e2e
