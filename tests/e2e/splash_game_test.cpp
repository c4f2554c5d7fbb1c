// A packed game that shows a video splash over its window and then beside
// the running game, whose sound reaches the audio device; the game carries
// on after each.
#include <cmath>
#include <cstring>
#include <fstream>

#include "core/world/room.h"
#include "tests/support/fixtures/e2e_game.h"
#include "tests/support/fixtures/video_files.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

using GameSplash = PackedGameRun;

TEST_F(GameSplash, AVideoOverTheGameWindowThenBesideItIsHeardAndTheGameGoesOn) {
  videotest::RTestVideo video;
  video.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  video.sound_seconds = 0.4;
  const fs::path clip = dir_ / "clip.mkv";
  ASSERT_TRUE(videotest::WriteTestVideo(clip.string(), video));
  const fs::path done = dir_ / "done.txt";
  GameDesc game;
  auto room = std::make_shared<CRoom>();
  room->width = 64;
  room->height = 48;
  room->speed = 30;
  // The video first covers the game window (shown once: nobody can stop it
  // on this display), then plays beside the running game; the game writes
  // its mark once both calls have returned.
  room->creation_code = "splash_set_main(1); splash_show_video(\"" + clip.string() +
                        "\", 0);"
                        "splash_set_main(0); splash_set_interrupt(0); splash_show_video(\"" +
                        clip.string() +
                        "\", 0);"
                        "var f; f = file_text_open_write(\"" +
                        done.string() + "\"); file_text_write_string(f, \"on\"); file_text_close(f);";
  game.rooms = {{true, "rm_splash", room}};
  const std::string exe = Pack(game);
  const fs::path disk = dir_ / "audio.raw";
  // Two video splashes take over two minutes under the sanitizers on a
  // machine with every core busy.
  auto r = Run({exe}, Environment({"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk",
                                   "SDL_DISKAUDIOFILE=" + disk.string(), "VANTREL_MAX_STEPS=45"}),
               360000);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(fs::exists(done)) << "the game went on after both splashes\n" << r.err;

  std::ifstream in(disk, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  // The track's constant levels: positive on the left, negative on the right.
  size_t heard = 0;
  for (size_t i = 0; i + 1 < out.size(); i += 2)
    if (out[i] > 0.05f && out[i + 1] < -0.05f) ++heard;
  EXPECT_GT(heard, size_t(44100 / 10)) << "at least a tenth of a second of the video's sound";
}

}  // namespace
}  // namespace e2e
