// Packed games over UDP on the loopback address whose own thread is held
// for longer than a player's timeout (5 s): a sleep, or one step that
// computes for seconds. The session is kept by each runner, not by its
// game's pace: nobody is put out, no send is refused, and every message
// arrives, for a member or the host held, with host migration or without,
// with two players or three.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <random>

#include "tests/multiplayer/packed_games_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

namespace fs = std::filesystem;
using packed_games_rig::Printed;
using packed_games_rig::Replace;

// How the held player's game holds its thread.
const char* kSleep = "sleep(HOLD);";
const char* kLongStep = "t0 = current_time; spins = 0; while (current_time - t0 < HOLD) spins += 1;";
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
  if (HOLDER && !held && current_time - start > 1000) { held = 1; HOLDING }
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
const char* kJoin = R"(
mplay_init_tcpip("127.0.0.1:PORT");
n = 0; tries = 0;
while (n < 1 && tries < 40) { n = mplay_session_find(); tries += 1; if (n < 1) sleep(50); }
mplay_session_join(0, "NAME");
)";

struct RHeldCase {
  const char* what;
  int players;
  bool migrate;
  int held;  // 0 the host
  const char* hold;
};

class UdpHeldGames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("held_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  static std::string Player(const RHeldCase& c, int index) {
    const std::string connect = index == 0 ? Replace(kCreate, "MIGRATE", c.migrate ? "1" : "0")
                                           : Replace(kJoin, "NAME", "p" + std::to_string(index));
    std::string code = Replace(kPlayer, "CONNECT", connect);
    code = Replace(code, "HOLDING", c.hold);
    code = Replace(code, "HOLDER", index == c.held ? "1" : "0");
    code = Replace(code, "HOLD", std::to_string(kHoldMillis));
    code = Replace(code, "COUNT", std::to_string(c.players));
    // The others play on past the held one's return.
    return Replace(code, "PLAY", std::to_string(kHoldMillis + 4000));
  }

  // Plays every case at once, each on a port of its own, and checks them.
  void PlayAll(const std::vector<RHeldCase>& cases) {
    std::vector<std::future<std::vector<platform::RChildResult>>> runs;
    for (size_t i = 0; i < cases.size(); ++i) {
      std::vector<std::pair<std::string, std::string>> games;
      for (int p = 0; p < cases[i].players; ++p) games.push_back({"p" + std::to_string(p), Player(cases[i], p)});
      const fs::path folder = dir_ / std::to_string(i);
      const uint16_t port = FreeUdpPort();
      runs.push_back(std::async(std::launch::async, [=] { return packed_games_rig::RunGames(folder, port, games); }));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].what);
      const std::vector<platform::RChildResult> results = runs[i].get();
      const std::string all = std::to_string(cases[i].players);
      const std::string others = std::to_string(cases[i].players - 1);
      for (const platform::RChildResult& r : results) {
        EXPECT_EQ(r.exit_status, 0) << r.err;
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

  fs::path dir_;
};

TEST_F(UdpHeldGames, AMemberHeldStaysAndSoDoesEveryoneElse) {
  PlayAll({{"a member sleeps, three players, migration", 3, true, 2, kSleep},
           {"a member's long step, three players, no migration", 3, false, 1, kLongStep},
           {"a member sleeps, two players, no migration", 2, false, 1, kSleep}});
}

TEST_F(UdpHeldGames, AHostHeldStaysAndSoDoesEveryoneElse) {
  PlayAll({{"the host sleeps, three players, migration", 3, true, 0, kSleep},
           {"the host's long step, three players, no migration", 3, false, 0, kLongStep},
           {"the host sleeps, two players, no migration", 2, false, 0, kSleep},
           {"the host's long step, two players, migration", 2, true, 0, kLongStep}});
}

}  // namespace
