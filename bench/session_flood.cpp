// A host's step rate over the UDP session service on the loopback address
// while six members flood it. The host is this process: each step services
// its session and takes every waiting message, as a game's step does, either
// as fast as it can (free-running) or at a room speed of 60. One honest member
// and six flooding members are this same program run again as separate
// processes. The honest member sends the host a small guaranteed message 60
// times a second and the host sends it one each step; the flooders send
// guaranteed and plain messages of up to 32,000 bytes, to the host and to all,
// as fast as their links take them. The baseline, measured in the same run,
// is the same steps before the flood starts (every member joined and idle).
//
//   bench_session_flood [seconds per phase]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/time/mono_clock.h"
#include "tests/support/fixtures/free_port.h"

namespace {

constexpr int kFlooders = 6;
constexpr size_t kLongest = 32000;
constexpr int64_t kRoomStepMicros = 1000000 / 60;
constexpr int64_t kJoinMicros = 60 * 1000000LL;

// The first byte of every message says what it is.
constexpr uint8_t kGo = 'G';      // host -> all: the flood starts
constexpr uint8_t kStop = 'S';    // host -> all: the run ends
constexpr uint8_t kHonest = 'H';  // honest member -> host
constexpr uint8_t kMark = 'M';    // host -> honest member
constexpr uint8_t kDone = 'D';    // honest member -> host: its counts
constexpr uint8_t kFlood = 'F';

platform::RSessionRequest Request(const std::string& player) {
  platform::RSessionRequest request;
  request.application = {7, 7, 7};
  request.session_name = "flood";
  request.player_name = player;
  return request;
}

bool SendTag(platform::CSessionService& s, uint32_t to, uint8_t tag, uint64_t a = 0, uint64_t b = 0) {
  uint8_t bytes[17] = {tag};
  std::memcpy(bytes + 1, &a, 8);
  std::memcpy(bytes + 9, &b, 8);
  return s.Send(to, bytes, sizeof bytes, true);
}

// A member: joins the session at the port, then plays its part until the
// host says stop (or a deadline passes, so no process is left behind).
int RunMember(uint16_t port, bool flooder) {
  auto service = platform::SessionProvider().OpenTcpIp("127.0.0.1", port);
  if (!service) return 2;
  uint32_t own = 0;
  // Searches from one address are answered a few at a time: ask again.
  std::vector<platform::RFoundSession> found;
  for (int i = 0; i < 30 && found.empty(); ++i) found = service->FindSessions(Request("").application);
  if (found.empty() || !service->JoinSession(found[0], Request(flooder ? "flood" : "honest"), own)) return 3;
  uint32_t host = 0;
  for (const auto& p : service->RemotePlayers())
    if (host == 0) host = p.id;  // the host leads the list
  std::mt19937 random(own);
  std::vector<uint8_t> filler(kLongest, kFlood);
  bool flooding = false;
  uint64_t sent = 0, marks = 0;
  const int64_t end = platform::MonotonicMicros() + 20 * 60 * 1000000LL;
  int64_t next_send = platform::MonotonicMicros();
  for (int kind = 0; platform::MonotonicMicros() < end;) {
    service->Service();
    platform::RArrivedMessage m;
    while (service->Receive(m)) {
      if (m.data.empty() || m.sender != host) continue;
      if (m.data[0] == kGo) flooding = flooder;
      if (m.data[0] == kMark) ++marks;
      if (m.data[0] == kStop) {
        if (!flooder) {
          while (!SendTag(*service, host, kDone, sent, marks)) service->Service();
          for (int i = 0; i < 200; ++i) {
            service->Service();
            platform::SleepMicros(1000);
          }
        }
        service->LeaveSession();
        return 0;
      }
    }
    if (flooding) {
      // As fast as the link takes them: guaranteed to all, plain to all,
      // guaranteed to the host, of random lengths up to the longest.
      for (int i = 0; i < 64; ++i, ++kind) {
        const size_t size = 1 + random() % kLongest;
        const uint32_t to = kind % 3 == 2 ? host : 0;
        if (!service->Send(to, filler.data(), size, kind % 3 != 1)) break;
      }
      continue;
    }
    if (!flooder && platform::MonotonicMicros() >= next_send) {
      if (SendTag(*service, host, kHonest, sent)) {
        ++sent;
        next_send += kRoomStepMicros;
      }
    }
    platform::SleepMicros(1000);
  }
  return 4;
}

pid_t StartMember(uint16_t port, bool flooder) {
  const std::string port_text = std::to_string(port);
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "bench_session_flood", "member", port_text.c_str(), flooder ? "flood" : "honest",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

struct RHost {
  std::unique_ptr<platform::CSessionService> service;
  uint32_t honest = 0;
  uint64_t honest_received = 0, marks_sent = 0, flood_received = 0;
  uint64_t done_sent = 0, done_marks = 0;
  bool done = false;
  bool marking = true;  // until the run ends

  // One step of a game: service the link, take everything that waits, and
  // send the honest member its mark.
  void Step() {
    service->Service();
    platform::RArrivedMessage m;
    while (service->Receive(m)) {
      if (m.data.empty()) continue;
      if (m.sender == honest && m.data[0] == kHonest) ++honest_received;
      else if (m.sender == honest && m.data[0] == kDone && m.data.size() >= 17) {
        std::memcpy(&done_sent, m.data.data() + 1, 8);
        std::memcpy(&done_marks, m.data.data() + 9, 8);
        done = true;
      } else ++flood_received;
    }
    if (marking && honest != 0 && SendTag(*service, honest, kMark)) ++marks_sent;
  }

  // Steps for the time given, free-running or at the room speed; steps/s.
  double Steps(double seconds, bool room_speed) {
    const int64_t start = platform::MonotonicMicros();
    const int64_t end = start + int64_t(seconds * 1e6);
    int64_t next = start;
    long steps = 0;
    while (platform::MonotonicMicros() < end) {
      Step();
      ++steps;
      if (room_speed) {
        next += kRoomStepMicros;
        const int64_t left = next - platform::MonotonicMicros();
        if (left > 0) platform::SleepMicros(left);
      }
    }
    return steps / (double(platform::MonotonicMicros() - start) / 1e6);
  }
};

int RunHost(double seconds) {
  const uint16_t port = FreeUdpPort();
  RHost host;
  host.service = platform::SessionProvider().OpenTcpIp("", port);
  uint32_t own = 0;
  if (!host.service || !host.service->CreateSession(Request("host"), own)) {
    std::fprintf(stderr, "no session on the loopback address\n");
    return 1;
  }
  std::vector<pid_t> members{StartMember(port, false)};
  // The honest member joins first, so it is the one the host knows by id.
  int64_t deadline = platform::MonotonicMicros() + kJoinMicros;
  while (host.service->RemotePlayers().empty() && platform::MonotonicMicros() < deadline) {
    host.service->Service();
    platform::SleepMicros(1000);
  }
  if (!host.service->RemotePlayers().empty()) host.honest = host.service->RemotePlayers()[0].id;
  for (int i = 0; i < kFlooders; ++i) members.push_back(StartMember(port, true));
  while (host.service->RemotePlayers().size() < size_t(1 + kFlooders) && platform::MonotonicMicros() < deadline) {
    host.service->Service();
    platform::SleepMicros(1000);
  }
  int status = 0;
  if (host.service->RemotePlayers().size() == size_t(1 + kFlooders)) {
    const double quiet_free = host.Steps(seconds, false);
    const double quiet_room = host.Steps(seconds, true);
    while (!SendTag(*host.service, 0, kGo)) host.Step();
    // The flood gets under way before it is measured.
    while (host.flood_received < 200 && platform::MonotonicMicros() < deadline + kJoinMicros) host.Step();
    host.Steps(1.0, false);
    const uint64_t flood_before = host.flood_received;
    const double flood_free = host.Steps(seconds, false);
    const double flood_room = host.Steps(seconds, true);
    const uint64_t flood_handled = host.flood_received - flood_before;
    host.marking = false;
    while (!SendTag(*host.service, 0, kStop)) host.Step();
    deadline = platform::MonotonicMicros() + kJoinMicros;
    while (!host.done && platform::MonotonicMicros() < deadline) {
      host.Step();
      platform::SleepMicros(1000);
    }
    std::printf("host steps/s        free-running   room speed 60\n");
    std::printf("  without flood     %12.1f   %13.1f\n", quiet_free, quiet_room);
    std::printf("  with %d flooders   %12.1f   %13.1f\n", kFlooders, flood_free, flood_room);
    std::printf("flood messages the host took in the flood phases: %llu (%.0f/s)\n",
                static_cast<unsigned long long>(flood_handled), flood_handled / (2 * seconds));
    std::printf("honest member -> host: %llu sent, %llu received\n", static_cast<unsigned long long>(host.done_sent),
                static_cast<unsigned long long>(host.honest_received));
    std::printf("host -> honest member: %llu sent, %llu received\n",
                static_cast<unsigned long long>(host.marks_sent), static_cast<unsigned long long>(host.done_marks));
    std::printf("dropped by the host's service: %zu\n", host.service->Dropped());
    if (!host.done || host.done_sent != host.honest_received || host.done_marks != host.marks_sent) status = 1;
  } else {
    std::fprintf(stderr, "the members did not all join\n");
    status = 1;
  }
  host.service->LeaveSession();
  for (pid_t pid : members) {
    int child = 0;
    for (int i = 0; i < 3000 && waitpid(pid, &child, WNOHANG) == 0; ++i) platform::SleepMicros(1000);
    if (waitpid(pid, &child, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &child, 0);
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "member") == 0)
    return RunMember(uint16_t(std::atoi(argv[2])), std::strcmp(argv[3], "flood") == 0);
  const double seconds = argc >= 2 ? std::atof(argv[1]) : 5.0;
  return RunHost(seconds > 0 ? seconds : 5.0);
}
