// Packed games over UDP on the loopback address where one game does not
// read its messages for a long while. Its runner takes and acknowledges
// them for it, so no other player's send is refused on its account, nothing
// is lost, and a sender that ends its game meanwhile still delivers all it
// accepted.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/multiplayer/packed_games_rig.h"
#include "tests/support/fixtures/free_port.h"

namespace {

namespace fs = std::filesystem;
using packed_games_rig::Printed;
using packed_games_rig::Replace;

const char* kCreate = R"(
mplay_init_tcpip(":PORT");
mplay_session_create("unread", 0, "p0");
t = 0; while (mplay_player_find() != COUNT && t < 6000) { sleep(5); t += 1; }
)";
// Joins, then waits until the session has every player.
const std::string kJoin = std::string(packed_games_rig::kJoinOnLoopback) +
                          "t = 0; while (mplay_player_find() != COUNT && t < 6000) { sleep(5); t += 1; }\n";

class UdpUnreadGames : public packed_games_rig::CPackedGamesTest {
 protected:
  static std::string Joiner(const std::string& name, int count, const std::string& code) {
    return Replace(Replace(kJoin, "NAME", name), "COUNT", std::to_string(count)) + code;
  }
  static std::string Creator(int count, const std::string& code) {
    return Replace(kCreate, "COUNT", std::to_string(count)) + code;
  }
};

// Two players send a guaranteed 300-byte message to all five times a step
// (sixty steps a second) for 20 s, while a third's game steps and reads
// nothing: five times a busy game's traffic for a fifth of the time, more
// than its queue holds and many times what one sender could once have on
// its way to it. No send is refused, nobody is put out, and the reader then
// gets every message of each sender, in order.
TEST_F(UdpUnreadGames, AMemberThatReadsNothingFailsNoSendAndMissesNothing) {
  const std::string sender = R"(
s = string_repeat("x", 300); sent = 0; refused = 0; start = current_time;
while (current_time - start < 20000) {
  for (i = 0; i < 5; i += 1) { if (mplay_message_send_guaranteed(0, 100 + sent, s)) sent += 1; else refused += 1; }
  while (mplay_message_receive(0)) {}
  sleep(16);
}
show_debug_message("sent " + string(sent) + " refused " + string(refused) + " in " + string(mplay_session_status() != 0));
mplay_message_send_guaranteed(0, 9, sent);
done = 0; t = 0;
while (!done && t < 24000) {
  if (mplay_message_receive(0)) { if (mplay_message_id() == 10) done = 1; } else { sleep(5); t += 1; }
}
)";
  const std::string reader = R"(
a = mplay_player_id(1); b = mplay_player_id(2);
start = current_time;
while (current_time - start < 22000) sleep(16);
show_debug_message("reading in " + string(mplay_session_status() != 0) + " players " + string(mplay_player_find()));
next_a = 0; next_b = 0; total_a = -1; total_b = -1; bad = 0; counts = 0; t = 0;
while (counts < 2 && t < 24000) {
  if (mplay_message_receive(0)) {
    mid = mplay_message_id(); p = mplay_message_player();
    if (mid == 9) { counts += 1; if (p == a) total_a = mplay_message_value(); else total_b = mplay_message_value(); }
    else if (p == a && mid == 100 + next_a && string_length(mplay_message_value()) == 300) next_a += 1;
    else if (p == b && mid == 100 + next_b && string_length(mplay_message_value()) == 300) next_b += 1;
    else bad += 1;
  } else { sleep(5); t += 1; }
}
show_debug_message("got " + string(next_a) + " of " + string(total_a) + " and " + string(next_b) + " of " + string(total_b) + " bad " + string(bad));
mplay_message_send_guaranteed(0, 10, 0);
sleep(500);
)";
  const auto runs = packed_games_rig::RunGames(
      dir_, port_, {{"p0", Creator(3, sender)}, {"p1", Joiner("p1", 3, sender)}, {"p2", Joiner("p2", 3, reader)}}, {},
      180000);
  ASSERT_EQ(runs.size(), 3u);
  for (const platform::RChildResult& r : runs) EXPECT_EQ(r.exit_status, 0) << r.err;
  int sent[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const std::string& said = runs[size_t(i)].err;
    ASSERT_NE(said.find("sent "), std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + said.find("sent "), "sent %d", &sent[i]), 1) << said;
    EXPECT_TRUE(Printed(runs[size_t(i)], "sent " + std::to_string(sent[i]) + " refused 0 in 1"));
  }
  std::printf("[ figure ] unread at the reader: %d messages\n", sent[0] + sent[1]);
  EXPECT_GT(sent[0] + sent[1], 4000) << "fewer than the queue holds";
  const platform::RChildResult& r = runs[2];
  EXPECT_TRUE(Printed(r, "reading in 1 players 3"));
  // The reader cannot tell which sender is which by name order alone; both
  // orders are the same promise.
  const std::string one = "got " + std::to_string(sent[0]) + " of " + std::to_string(sent[0]) + " and " +
                          std::to_string(sent[1]) + " of " + std::to_string(sent[1]) + " bad 0";
  const std::string other = "got " + std::to_string(sent[1]) + " of " + std::to_string(sent[1]) + " and " +
                            std::to_string(sent[0]) + " of " + std::to_string(sent[0]) + " bad 0";
  EXPECT_TRUE(Printed(r, one) || Printed(r, other)) << r.err;
}

// A member sends 1,187 guaranteed 30 KB messages (35.6 MB, many windows' worth)
// and a last small one, waits two seconds and ends its game, while the
// host's game reads nothing; the host reads only once it has seen the
// member go. Every message the member's sends accepted arrives, the last
// one too.
TEST_F(UdpUnreadGames, ASenderThatEndsItsGameDeliversAllItAccepted) {
  const std::string member = R"(
s = string_repeat("y", 30000); sent = 0; refused = 0; t = 0;
while (sent < 1187 && t < 60000) {
  if (mplay_message_send_guaranteed(0, 100 + sent, s)) sent += 1; else { refused += 1; sleep(1); t += 1; }
}
mplay_message_send_guaranteed(0, 9, sent);
show_debug_message("sent " + string(sent) + " refused " + string(refused));
sleep(2000);
)";
  const std::string host = R"(
t = 0; while (mplay_player_find() == 2 && t < 18000) { sleep(5); t += 1; }
show_debug_message("reading with " + string(mplay_player_find()) + " players");
next = 0; last = -1; bad = 0; t = 0;
while (last < 0 && t < 12000) {
  if (mplay_message_receive(0)) {
    mid = mplay_message_id();
    if (mid == 9) last = mplay_message_value();
    else if (mid == 100 + next && string_length(mplay_message_value()) == 30000) next += 1;
    else bad += 1;
  } else { sleep(5); t += 1; }
}
show_debug_message("got " + string(next) + " last " + string(last) + " bad " + string(bad));
)";
  const auto runs =
      packed_games_rig::RunGames(dir_, port_, {{"p0", Creator(2, host)}, {"p1", Joiner("p1", 2, member)}}, {}, 180000);
  ASSERT_EQ(runs.size(), 2u);
  for (const platform::RChildResult& r : runs) EXPECT_EQ(r.exit_status, 0) << r.err;
  ASSERT_NE(runs[1].err.find("sent 1187 refused "), std::string::npos) << runs[1].err;
  const std::string said = runs[1].err.substr(runs[1].err.find("sent 1187"));
  std::printf("[ figure ] the sender %s", said.substr(0, said.find('\n') + 1).c_str());
  EXPECT_TRUE(Printed(runs[0], "reading with 1 players")) << "the host never saw the member go";
  EXPECT_TRUE(Printed(runs[0], "got 1187 last 1187 bad 0"));
}

}  // namespace
