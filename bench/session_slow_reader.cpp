// Measures a host whose game reads seldom: its member, a process of its
// own, sends guaranteed messages of 32,000 bytes at two a step (sixty steps
// a second), again after a refusal; the host's game reads everything waiting
// once a period. It reports what arrived in order, what was lost or dropped,
// whether the member stayed, and how long its sends were refused in a row.
//
//   bench_session_slow_reader <period in seconds> <messages> [load]
//
// With "load", a busy loop runs on every core for the whole measurement.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/busy_load.h"
#include "tests/multiplayer/slow_reader_rig.h"
#include "tests/support/fixtures/free_port.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <period in seconds> <messages> [load]\n", argv[0]);
    return 2;
  }
  const int period = std::atoi(argv[1]);
  slow_reader_rig::RSending how;
  how.count = uint32_t(std::atoi(argv[2]));
  how.text_bytes = 32000;
  how.per_step = 2;
  how.step_millis = 16;
  const bool load = argc > 3 && std::string(argv[3]) == "load";
  CBusyLoad busy(load);
  const slow_reader_rig::RRun run = slow_reader_rig::Run(period * 1000, how, FreeUdpPort());
  busy.End();
  std::printf("%s machine, read every %d s: %u sent, %u arrived in order, %u out of order, %u lost, %zu dropped "
              "for want of room; member %s; sends refused %u times, at most %.1f s in a row; %.0f s in all\n",
              load ? "loaded" : "quiet", period, run.sender.sent, run.in_order, run.out_of_order,
              run.sender.sent - std::min(run.sender.sent, run.in_order), run.dropped,
              run.players == 2 && run.sender.still_in ? "stayed" : "DROPPED", run.sender.refused,
              run.sender.longest_refusal, run.seconds);
  return run.finished ? 0 : 1;
}
