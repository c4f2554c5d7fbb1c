// Packed games over UDP on the loopback address whose own thread is held
// for longer than a player's timeout (5 s): a sleep, one step that computes
// for seconds, or a message box answered late. The session is kept by each runner, not by its
// game's pace: nobody is put out, no send is refused, and every message
// arrives, for a member or the host held, with host migration or without,
// with two players or three.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <random>

#include "tests/multiplayer/packed_games_rig.h"
#include "tests/support/fixtures/free_port.h"
#include "tests/support/x11_screen.h"

namespace {

namespace fs = std::filesystem;
using packed_games_rig::Printed;
using packed_games_rig::Replace;

// How the held player's game holds its thread.
const char* kSleep = "sleep(HOLD);";
const char* kLongStep = "t0 = current_time; spins = 0; while (current_time - t0 < HOLD) spins += 1;";
// A message box, on a private X server, that the script below answers late.
const char* kBox = "message_caption(true, 'Box'); show_message('held');";
constexpr int kHoldMillis = 6000;

// Each player joins (or creates), waits for all, then plays: every 16 ms it
// sends a numbered guaranteed message to all and reads what came; the held
// one holds a second into the play. Then it says whether it is still in and
// whom it lists, sends how many it sent, reads until every other player said
// so, and says how many it got of those; last, all wait for each other
// before they end.
const char* kPlayer = R"(
CONNECT
t = 0; while (mplay_player_find() != COUNT && t < 6000) { sleep(5); t += 1; }
sent = 0; refused = 0; got = 0; expected = 0; counts = 0; dones = 0;
start = current_time; held = 0;
while (current_time - start < PLAY) {
  if (HOLDER && !held && current_time - start > 1000) {
    held = 1; t_held = current_time; HOLDING
    show_debug_message("held for " + string(current_time - t_held));
  }
  if (mplay_message_send_guaranteed(0, 2, sent)) sent += 1; else refused += 1;
  while (mplay_message_receive(0)) {
    if (mplay_message_id() == 2) got += 1;
    if (mplay_message_id() == 9) { expected += mplay_message_value(); counts += 1; }
    if (mplay_message_id() == 10) dones += 1;
  }
  sleep(16);
}
show_debug_message("in " + string(mplay_session_status() != 0) + " players " + string(mplay_player_find()) + " refused " + string(refused));
mplay_message_send_guaranteed(0, 9, sent);
t = 0;
while (counts < COUNT - 1 && t < 4000) {
  if (mplay_message_receive(0)) {
    if (mplay_message_id() == 2) got += 1;
    if (mplay_message_id() == 9) { expected += mplay_message_value(); counts += 1; }
    if (mplay_message_id() == 10) dones += 1;
  } else { sleep(5); t += 1; }
}
show_debug_message("got " + string(got) + " of " + string(expected) + " from " + string(counts));
mplay_message_send_guaranteed(0, 10, 0);
t = 0;
while (dones < COUNT - 1 && t < 4000) {
  if (mplay_message_receive(0)) { if (mplay_message_id() == 10) dones += 1; } else { sleep(5); t += 1; }
}
)";

const char* kCreate = R"(
mplay_session_mode(MIGRATE);
mplay_init_tcpip(":PORT");
mplay_session_create("held", 0, "p0");
)";

struct RHeldCase {
  const char* what;
  int players;
  bool migrate;
  int held;  // 0 the host
  const char* hold;
};

// The held game's script on its private X server: once the box shows, it
// is answered (closed) only after the hold.
std::string AnswerLate() {
  return "\"$1\" & pid=$!\n"
         "w=; for i in $(seq 3000); do "
         "w=$(xdotool search --onlyvisible --name '^Box$' 2> /dev/null | head -n 1); "
         "[ -n \"$w\" ] && break; sleep 0.1; done\n"
         "[ -n \"$w\" ] || { echo 'no box' >&2; kill -KILL $pid; wait $pid; exit 90; }\n"
         "sleep " + std::to_string(kHoldMillis / 1000) + "\n"
         "xdotool windowclose \"$w\" 2> /dev/null\n"
         "wait $pid\n";
}

class UdpHeldGames : public packed_games_rig::CPackedGamesTest {
 protected:
  static std::string Player(const RHeldCase& c, int index) {
    const std::string connect = index == 0 ? Replace(kCreate, "MIGRATE", c.migrate ? "1" : "0")
                                           : Replace(packed_games_rig::kJoinOnLoopback, "NAME", "p" + std::to_string(index));
    std::string code = Replace(kPlayer, "CONNECT", connect);
    code = Replace(code, "HOLDING", c.hold);
    code = Replace(code, "HOLDER", index == c.held ? "1" : "0");
    code = Replace(code, "HOLD", std::to_string(kHoldMillis));
    code = Replace(code, "COUNT", std::to_string(c.players));
    // The others play on past the held one's return.
    return Replace(code, "PLAY", std::to_string(kHoldMillis + 4000));
  }

  // Plays every case at once, each on a port of its own, and checks them.
  // All are packed before any starts.
  void PlayAll(const std::vector<RHeldCase>& cases) {
    std::vector<std::vector<packed_games_rig::RPackedGame>> packed;
    for (size_t i = 0; i < cases.size(); ++i) {
      std::vector<std::pair<std::string, std::string>> games;
      for (int p = 0; p < cases[i].players; ++p) games.push_back({"p" + std::to_string(p), Player(cases[i], p)});
      packed.push_back(packed_games_rig::PackGames(dir_ / std::to_string(i), FreeUdpPort(), games));
    }
    std::vector<std::future<std::vector<platform::RChildResult>>> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
      std::vector<std::vector<std::string>> env(size_t(cases[i].players)), launchers(size_t(cases[i].players));
      if (cases[i].hold == kBox) {
        env[size_t(cases[i].held)] = {"SDL_VIDEODRIVER=x11", "VANTREL_MESSAGES=", "ASAN_OPTIONS=detect_leaks=0"};
        launchers[size_t(cases[i].held)] = {"/bin/sh", "-c",
                                            XvfbScript(AnswerLate(), (dir_ / std::to_string(i)).string()), "sh"};
      }
      const std::vector<packed_games_rig::RPackedGame> games = packed[i];
      runs.push_back(std::async(std::launch::async, [=] {
        return packed_games_rig::RunPackedGames(games, env, 120000, launchers);
      }));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].what);
      const std::vector<platform::RChildResult> results = runs[i].get();
      const std::string all = std::to_string(cases[i].players);
      const std::string others = std::to_string(cases[i].players - 1);
      // The held game was held past a player's timeout.
      const std::string& held_said = results[size_t(cases[i].held)].err;
      const size_t held_at = held_said.find("held for ");
      int held_for = 0;
      if (held_at != std::string::npos) std::sscanf(held_said.c_str() + held_at, "held for %d", &held_for);
      EXPECT_GT(held_for, 5000) << held_said;
      for (const platform::RChildResult& r : results) {
        EXPECT_EQ(r.exit_status, 0) << r.err << r.out;
        EXPECT_TRUE(Printed(r, "in 1 players " + all + " refused 0"));
        EXPECT_NE(r.err.find(" from " + others + "\n"), std::string::npos) << r.err;
        // Every message sent to it arrived: got n of n.
        const size_t at = r.err.find("got ");
        ASSERT_NE(at, std::string::npos) << r.err;
        int got = -1, expected = -2;
        std::sscanf(r.err.c_str() + at, "got %d of %d", &got, &expected);
        EXPECT_EQ(got, expected) << r.err;
        EXPECT_GT(got, 0) << r.err;
      }
    }
  }
};

TEST_F(UdpHeldGames, AMemberHeldStaysAndSoDoesEveryoneElse) {
  PlayAll({{"a member sleeps, three players, migration", 3, true, 2, kSleep},
           {"a member's long step, three players, no migration", 3, false, 1, kLongStep},
           {"a member sleeps, two players, no migration", 2, false, 1, kSleep}});
}

// A message box answered late, on a private X server: the game's thread
// waits in the box's own loop.
TEST_F(UdpHeldGames, AGameInABoxAnsweredLateStaysAndSoDoesEveryoneElse) {
  if (!MissingXServer().empty() || FindProgram("xdotool").empty())
    SKIP_FOR_WANT_OF("Xvfb and xdotool are needed for a box on a real X server");
  PlayAll({{"the host in a box, three players, no migration", 3, false, 0, kBox},
           {"a member in a box, two players, migration", 2, true, 1, kBox}});
}

TEST_F(UdpHeldGames, AHostHeldStaysAndSoDoesEveryoneElse) {
  PlayAll({{"the host sleeps, three players, migration", 3, true, 0, kSleep},
           {"the host's long step, three players, no migration", 3, false, 0, kLongStep},
           {"the host sleeps, two players, no migration", 2, false, 0, kSleep},
           {"the host's long step, two players, migration", 2, true, 0, kLongStep}});
}

}  // namespace
