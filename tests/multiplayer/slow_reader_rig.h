// A rig for a game that reads seldom: this process hosts a session through
// the multiplayer layer over UDP on the loopback address and reads
// everything waiting once a period, stepping in between; its member, a
// process of its own, sends numbered guaranteed messages to it as fast as
// its sends are accepted. The session tests check a short run; a benchmark
// measures long periods.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/loop/run_state.h"
#include "multiplayer/messages.h"
#include "multiplayer/session.h"
#include "platform/net/net_session.h"
#include "platform/time/mono_clock.h"
#include "tests/multiplayer/migration_rig.h"

namespace slow_reader_rig {

// The value of message n: a real, or text of the size that follows from n.
inline RValue ValueOf(uint32_t n, size_t text_bytes) {
  if (text_bytes == 0) return RValue(double(n));
  std::string text(text_bytes, ' ');
  for (size_t i = 0; i < text_bytes; ++i) text[i] = char('a' + (n * 7 + i) % 26);
  return RValue(text);
}

// How the member sends: this many messages of this much text, at most
// per_step each step of step_millis.
struct RSending {
  uint32_t count = 0;
  size_t text_bytes = 0;
  int per_step = 64;
  int step_millis = 4;
};

// What the member saw of its own sends.
struct RSenderReport {
  uint32_t sent = 0;
  uint32_t refused = 0;
  double longest_refusal = 0;  // seconds of sends refused in a row
  uint32_t still_in = 0;       // it still lists the host
};

struct RRun {
  bool finished = false;
  RSenderReport sender;
  uint32_t in_order = 0, out_of_order = 0;
  size_t dropped = 0;
  int32_t players = 0;  // the host's player count at the end
  double seconds = 0;
};

// The member: joins the session at the port and sends count guaranteed
// messages numbered 0, 1, 2, ... to the host, each step as many as are
// accepted, again after a refusal; then stays until its pipe closes.
inline void RunSender(uint16_t port, const RSending& how, int out, int in) {
  auto member = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  platform::RSessionRequest request;
  std::copy(g_run.game_guid, g_run.game_guid + 16, request.application.begin());
  request.player_name = "sender";
  std::vector<platform::RFoundSession> found;
  for (int i = 0; i < 20 && found.empty(); ++i) found = member->FindSessions(request.application);
  uint32_t id = 0;
  if (found.empty() || !member->JoinSession(found[0], request, id)) _exit(1);
  const uint32_t host = member->RemotePlayers().empty() ? 0 : member->RemotePlayers()[0].id;
  RSenderReport report;
  int64_t refused_since = 0;
  const int64_t end = platform::MonotonicMicros() + 240000000;
  while (report.sent < how.count && platform::MonotonicMicros() < end) {
    member->Service();
    for (int i = 0; i < how.per_step && report.sent < how.count; ++i) {
      TMess m;
      m.player = host;
      m.kind = kMessUser;
      m.id = int32_t(report.sent);
      m.value = ValueOf(report.sent, how.text_bytes);
      std::vector<uint8_t> bytes;
      EncodeMess(m, bytes);
      const int64_t now = platform::MonotonicMicros();
      if (!member->Send(host, bytes.data(), bytes.size(), true)) {
        ++report.refused;
        if (refused_since == 0) refused_since = now;
        break;
      }
      if (refused_since != 0)
        report.longest_refusal = std::max(report.longest_refusal, double(now - refused_since) / 1e6);
      refused_since = 0;
      ++report.sent;
    }
    platform::SleepMicros(how.step_millis * 1000);
  }
  report.still_in = member->RemotePlayers().size() == 1 ? 1 : 0;
  (void)!write(out, &report, sizeof report);
  for (;;) {
    member->Service();
    pollfd p{in, POLLIN, 0};
    if (poll(&p, 1, 4) > 0) break;
  }
  _exit(0);
}

// The host's game steps every 16 ms and reads everything waiting once every
// period_millis.
inline RRun Run(int period_millis, const RSending& how, uint16_t port) {
  RRun run;
  ResetMultiplayerState();
  int report[2], quit[2];
  if (pipe(report) != 0 || pipe(quit) != 0) return run;
  // The member's process starts before this one opens its socket, so it
  // holds no copy of it; it joins once told the session is there.
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    close(report[0]);
    close(quit[1]);
    char go = 0;
    if (read(quit[0], &go, 1) != 1) _exit(1);
    RunSender(port, how, report[1], quit[0]);
  }
  close(report[1]);
  close(quit[0]);
  const char go = 1;
  if (!InitTcpIp(":" + std::to_string(port)) || !CreateSession("slow", 0, "host") || write(quit[1], &go, 1) != 1) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return run;
  }
  const int64_t start = platform::MonotonicMicros();
  int64_t next_read = start + int64_t(period_millis) * 1000;
  const int64_t end = start + int64_t(std::max(240, period_millis / 1000 * 40)) * 1000000;
  while (run.in_order < how.count && platform::MonotonicMicros() < end) {
    // A step: the event pump keeps the links going.
    platform::ServiceSessionLinks();
    if (platform::MonotonicMicros() >= next_read) {
      while (ReceiveMessageFromId(0)) {
        const TMess& m = CurrentMessage();
        const RValue expected = ValueOf(run.in_order, how.text_bytes);
        if (m.id == int32_t(run.in_order) && m.value.IsString() == expected.IsString() &&
            (expected.IsString() ? m.value.Str() == expected.Str() : m.value.real == expected.real))
          ++run.in_order;
        else
          ++run.out_of_order;
      }
      next_read = platform::MonotonicMicros() + int64_t(period_millis) * 1000;
    }
    platform::SleepMicros(16000);
  }
  run.seconds = double(platform::MonotonicMicros() - start) / 1e6;
  run.finished = migration_rig::ReadFully(report[0], &run.sender, sizeof run.sender, 60000);
  run.players = FindPlayers();
  run.dropped = DroppedArrivals();
  close(quit[1]);
  close(report[0]);
  waitpid(child, nullptr, 0);
  ResetMultiplayerState();
  return run;
}

}  // namespace slow_reader_rig
