// Packed games playing together over UDP on the loopback address, and over a
// serial cable of pseudo-terminals: each game is the real runner in a process
// of its own, and what it saw is what its code printed with
// show_debug_message.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <random>

#include "core/world/room.h"
#include "platform/process/process_capture.h"
#include "tests/support/game_writer.h"
#include "tests/multiplayer/packed_games_rig.h"
#include "tests/multiplayer/pty_cable.h"
#include "tests/support/packer.h"
#include "tests/support/fixtures/free_port.h"

namespace {

namespace fs = std::filesystem;
using packed_games_rig::Printed;
using packed_games_rig::Replace;

// How a game connects: over UDP to the host at the port (or as the host, on
// it), or over the serial line of port 1.
const char* kTcpIpHost = "mplay_init_tcpip(\":PORT\");";
const char* kTcpIpMember = "mplay_init_tcpip(\"127.0.0.1:PORT\");";
const char* kSerial = "mplay_init_serial(1, 57600, 0, 0, 0);";

// Joins the session of this game that answers, as the player named; prints
// what it found.
const char* kJoin = R"(
CONNECT
n = 0; tries = 0;
while (n < 1 && tries < 20) { n = mplay_session_find(); tries += 1; if (n < 1) sleep(50); }
show_debug_message("found " + string(n) + " " + mplay_session_name(0));
show_debug_message("joined " + string(mplay_session_join(0, NAME)));
)";

// Waits until the session has the number of players (at most twenty seconds:
// sanitized games start slowly on a busy machine).
const char* kWaitPlayers = R"(
t = 0; while (mplay_player_find() != COUNT && t < 4000) { sleep(5); t += 1; }
)";

class MultiplayerGames : public packed_games_rig::CPackedGamesTest {
 protected:
  std::vector<platform::RChildResult> RunAll(const std::vector<std::pair<std::string, std::string>>& games,
                                             const std::vector<std::vector<std::string>>& extra_env = {}) {
    return packed_games_rig::RunGames(dir_, port_, games, extra_env);
  }
};

// Two games: the host sends 1,000 guaranteed messages to the other by id, by
// name and to all, and receives 1,000 back; both write shared values (one
// unguaranteed); then the host ends the game without host migration. The
// games connect as host_connect and member_connect say.
std::pair<std::string, std::string> ExchangeGames(const std::string& host_connect, const std::string& member_connect) {
  const std::string host = Replace(std::string(R"(
CONNECT
show_debug_message("created " + string(mplay_session_create("arena", 0, "hoster")));
)") + kWaitPlayers + R"(
show_debug_message("players " + mplay_player_name(0) + " " + mplay_player_name(1));
peer = mplay_player_id(1);
for (i = 0; i < 1000; i += 1) {
  if (i mod 3 == 0) ok = mplay_message_send_guaranteed(peer, 1, i);
  else if (i mod 3 == 1) ok = mplay_message_send_guaranteed("joiner", 1, i);
  else ok = mplay_message_send_guaranteed(0, 1, i);
  if (!ok) show_debug_message("send failed");
}
mplay_data_write(10, "from host");
expect = 0; bad = 0; t = 0; done = 0;
while (!done && t < 5000) {
  if (mplay_message_receive(0)) {
    if (mplay_message_id() == 3) done = 1;
    else if (mplay_message_id() == 2 && mplay_message_value() == expect) expect += 1;
    else bad += 1;
  } else { sleep(2); t += 1; }
}
show_debug_message("host got " + string(expect) + " bad " + string(bad) + " from " + mplay_message_name());
t = 0; while (mplay_data_read(12) != 12 && t < 1000) { sleep(2); t += 1; }
show_debug_message("host table " + string(mplay_data_read(10)) + " " + string(mplay_data_read(11)) + " " + string(mplay_data_read(12)));
mplay_end();
)",
                                     "COUNT", "2");
  const std::string joiner = Replace(Replace(Replace(std::string(kJoin), "CONNECT", member_connect) + kWaitPlayers + R"(
show_debug_message("players " + mplay_player_name(0) + " " + mplay_player_name(1));
host = mplay_player_id(1);
for (i = 0; i < 1000; i += 1) mplay_message_send_guaranteed(host, 2, i);
expect = 0; bad = 0; t = 0;
while (expect + bad < 1000 && t < 5000) {
  if (mplay_message_receive(host)) {
    if (mplay_message_id() == 1 && mplay_message_value() == expect) expect += 1; else bad += 1;
  } else { sleep(2); t += 1; }
}
show_debug_message("joiner got " + string(expect) + " bad " + string(bad) + " from " + mplay_message_name());
mplay_data_write(11, 11);
// Unguaranteed writes may be lost on the way: a few tries.
mplay_data_mode(0);
for (i = 0; i < 20; i += 1) { mplay_data_write(12, 12); sleep(5); }
mplay_message_send_guaranteed(host, 3, 0);
t = 0; while (string(mplay_data_read(10)) != "from host" && t < 1000) { sleep(2); t += 1; }
show_debug_message("joiner table " + string(mplay_data_read(10)) + " " + string(mplay_data_read(11)) + " " + string(mplay_data_read(12)));
)",
                                             "COUNT", "2"),
                                     "NAME", "\"joiner\"") +
                             std::string(R"(
t = 0; while (mplay_session_status() != 0 && t < 2000) { sleep(5); t += 1; }
show_debug_message("ended " + string(mplay_session_status()) + " players " + string(mplay_player_find()) + " send " + string(mplay_message_send(0, 1, 1)) + " " + mplay_message_name());
)");
  return {Replace(host, "CONNECT", host_connect), joiner};
}

void ExpectExchanged(const std::vector<platform::RChildResult>& runs) {
  ASSERT_EQ(runs.size(), 2u);
  const platform::RChildResult &h = runs[0], &j = runs[1];
  EXPECT_EQ(h.exit_status, 0) << h.err;
  EXPECT_EQ(j.exit_status, 0) << j.err;
  EXPECT_TRUE(Printed(h, "created 1"));
  EXPECT_TRUE(Printed(j, "found 1 arena"));
  EXPECT_TRUE(Printed(j, "joined 1"));
  EXPECT_TRUE(Printed(h, "players hoster joiner"));
  EXPECT_TRUE(Printed(j, "players joiner hoster"));
  EXPECT_TRUE(Printed(j, "joiner got 1000 bad 0 from hoster"));
  EXPECT_TRUE(Printed(h, "host got 1000 bad 0 from joiner"));
  EXPECT_TRUE(Printed(h, "host table from host 11 12"));
  EXPECT_TRUE(Printed(j, "joiner table from host 11 12"));
  // The host left without migration: the session is over for the joiner.
  EXPECT_TRUE(Printed(j, "ended 0 players 0 send 0 (unknown)"));
}

TEST_F(MultiplayerGames, TwoGamesExchangeMessagesAndSharedValues) {
  const auto [host, joiner] = ExchangeGames(kTcpIpHost, kTcpIpMember);
  ExpectExchanged(RunAll({{"host", host}, {"joiner", joiner}}));
}

// The same exchange over a serial line between two terminal devices.
TEST_F(MultiplayerGames, TwoGamesExchangeOverASerialLine) {
  PtyCable cable;
  ASSERT_TRUE(cable.ok());
  const auto [host, joiner] = ExchangeGames(kSerial, kSerial);
  ExpectExchanged(RunAll({{"host", host}, {"joiner", joiner}},
                         {{"VANTREL_SERIAL_PORT1=" + cable.PathA()}, {"VANTREL_SERIAL_PORT1=" + cable.PathB()}}));
}

// Three games: a host that allows migration leaves; the two others stay in
// the session, see each other and still exchange messages. The host leaves
// only once both others have told it they saw all three players: a member
// that polls rarely can take the last player's arrival and the host's leave
// in one poll, and would never see three. A member may see the host leave
// only when its link times out, up to half a minute on a loaded machine, and
// only then comes back to the new host: the members wait a minute for that.
TEST_F(MultiplayerGames, HostLeavesAndHandsTheSessionOn) {
  const std::string host = Replace(R"(
mplay_session_mode(1);
mplay_init_tcpip(":PORT");
mplay_session_create("arena", 0, "first");
)" + std::string(kWaitPlayers) + R"(
show_debug_message("host sees " + string(mplay_player_find()));
seen = 0; t = 0;
while (seen < 2 && t < 4000) {
  if (mplay_message_receive(0)) { if (mplay_message_id() == 5 && mplay_message_value() == 3) seen += 1; } else { sleep(5); t += 1; }
}
show_debug_message("both saw 3: " + string(seen));
mplay_session_end();
)",
                                   "COUNT", "3");
  auto member = [&](const std::string& name, const std::string& other) {
    return Replace(Replace(Replace(std::string(kJoin), "CONNECT", kTcpIpMember) + kWaitPlayers, "COUNT", "3"), "NAME",
                   "\"" + name + "\"") +
           Replace(R"(
mplay_message_send_guaranteed("first", 5, mplay_player_find());
t = 0; while (mplay_player_find() != 2 && t < 12000) { sleep(5); t += 1; }
show_debug_message("left " + mplay_player_name(0) + " " + mplay_player_name(1));
mplay_message_send_guaranteed("OTHER", 7, "hello");
t = 0; while (!mplay_message_receive("OTHER") && t < 12000) { sleep(5); t += 1; }
show_debug_message("heard " + string(mplay_message_id()) + " " + string(mplay_message_value()) + " " + mplay_message_name());
sleep(300);
)",
                   "OTHER", other);
  };
  const auto runs = RunAll({{"host", host}, {"second", member("second", "third")}, {"third", member("third", "second")}});
  const platform::RChildResult &h = runs[0], &s = runs[1], &t = runs[2];
  EXPECT_TRUE(Printed(h, "host sees 3"));
  EXPECT_TRUE(Printed(h, "both saw 3: 2"));
  EXPECT_TRUE(Printed(s, "left second third"));
  EXPECT_TRUE(Printed(t, "left third second"));
  EXPECT_TRUE(Printed(s, "heard 7 hello third"));
  EXPECT_TRUE(Printed(t, "heard 7 hello second"));
}

}  // namespace
