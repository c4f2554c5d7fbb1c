// A first start on a machine without a display or without sound: the runner
// and run_code say what is wrong in their own words, and nothing the
// libraries below them probe with comes before that (Wayland's complaint
// about XDG_RUNTIME_DIR, ALSA's lines about a missing sound card).
#include "tests/tools/tool_runs.h"

namespace toolstest {
namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// No display server and no driver asked for, as on a fresh console login
// without a runtime folder.
// Messages go where they go for a player (no VANTREL_MESSAGES).
const std::vector<std::string> kNoDisplay = {"SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=", "VANTREL_MESSAGES=",
                                             "VANTREL_MAX_STEPS=2"};

class QuietStart : public ToolRun {
 protected:
  void BuildGame() {
    Write("game/game.json", R"({"rooms": {"rm": {}}})");
    const platform::RChildResult r = Run({BUILD_GAME_EXE, PathOf("game"), PathOf("game.exe")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
  }
};

TEST_F(QuietStart, WithoutADisplayTheRunnersOwnMessageComesFirst) {
  BuildGame();
  const platform::RChildResult r = Run({PathOf("game.exe")}, kNoDisplay, 60000);
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_EQ(FirstLine(r.err),
            "game: Cannot open the game window: no display server could be reached; set SDL_VIDEODRIVER=offscreen "
            "to run without a screen")
      << r.err;
}

TEST_F(QuietStart, WithoutADisplayRunCodesOwnMessageComesFirst) {
  Write("code.gml", "show_message('hello'); return 1;");
  const platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.gml")}, kNoDisplay, 60000);
  EXPECT_EQ(r.out, "real 1\n") << r.err;
  EXPECT_EQ(FirstLine(r.err), "Vantrel: hello") << r.err;
}

// Without a sound driver asked for, SDL probes the machine's sound systems;
// on a machine without sound the runner's box is the first line, and on one
// with sound nothing is said at all.
TEST_F(QuietStart, WithoutSoundTheRunnersOwnMessageComesFirst) {
  BuildGame();
  const platform::RChildResult r = Run({PathOf("game.exe")}, {"SDL_AUDIODRIVER=", "VANTREL_MAX_STEPS=2"}, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  if (!r.err.empty())
    EXPECT_EQ(FirstLine(r.err), "game: No sound device detected. Sounds might not play.") << r.err;
}

}  // namespace
}  // namespace toolstest
