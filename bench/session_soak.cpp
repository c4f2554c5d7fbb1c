// Long multiplayer runs with packed games: each game is the real runner in a
// process of its own, playing over UDP on the loopback address at its room's
// speed, and reports what it sent and received with show_debug_message in
// lines that start with "soak" (times as "at=", milliseconds of the
// monotonic clock, which the tool turns into seconds since the games were
// started). The tool builds the games, runs them headless, samples the
// host's resident memory while they play, and prints the games' lines and
// the figures drawn from them. It never judges timings; it exits 1 only when
// a guaranteed message that a send accepted did not arrive whole and in
// order, or a game did not come to its end.
//
//   bench_session_soak pair [seconds] [room speed]  two games each sending, every step, a small
//                                                   guaranteed message, a 230-byte plain one and
//                                                   a shared-value write (600 s at 60)
//   bench_session_soak slow [seconds]               the host sends 32,000 bytes a step to all at
//                                                   60 steps/s; one member reads at 2 steps/s,
//                                                   one every step (100 s)
//   bench_session_soak to-host [count]              member -> host, 32,000 bytes, 2 a step (2100)
//   bench_session_soak to-member [count]            host -> member, 32,000 bytes, 4 a step (1200)
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/events/action.h"
#include "core/events/event_types.h"
#include "core/resources/object.h"
#include "core/world/room.h"
#include "platform/process/process_capture.h"
#include "tests/support/fixtures/free_port.h"
#include "tests/support/game_writer.h"
#include "tests/support/packer.h"
#include "tests/support/test_parts.h"

namespace {

namespace fs = std::filesystem;

// One game of a run: its name, room speed, and the code of its create and
// step events.
struct RGameSpec {
  std::string name;
  int speed = 60;
  std::string create, step;
};

std::string Replace(std::string code, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = code.find(what, at)) != std::string::npos; at += with.size()) code.replace(at, what.size(), with);
  return code;
}

// Connects as host and waits (at most a minute) for the session to hold
// COUNT players.
const char* kHostOpen = R"(
mplay_init_tcpip(":PORT");
if (!mplay_session_create("soak", 0, "host")) show_debug_message("soak error=create");
w = 0; while (mplay_player_find() < COUNT && w < 12000) { sleep(5); w += 1; }
show_debug_message("soak ready players=" + string(mplay_player_find()) + " at=" + string(current_time));
)";

// Finds the session, joins it as NAME and waits for COUNT players; host is
// the host's player id.
const char* kMemberOpen = R"(
mplay_init_tcpip("127.0.0.1:PORT");
n = 0; w = 0;
while (n < 1 && w < 200) { n = mplay_session_find(); w += 1; if (n < 1) sleep(50); }
if (n < 1) show_debug_message("soak error=find"); else if (!mplay_session_join(0, "NAME")) show_debug_message("soak error=join");
w = 0; while (mplay_player_find() < COUNT && w < 12000) { sleep(5); w += 1; }
show_debug_message("soak ready players=" + string(mplay_player_find()) + " at=" + string(current_time));
host = 0; for (i = 0; i < mplay_player_find(); i += 1) if (mplay_player_name(i) == "host") host = mplay_player_id(i);
)";

std::string HostOpen(int players) { return Replace(kHostOpen, "COUNT", std::to_string(players)); }
std::string MemberOpen(const std::string& name, int players) {
  return Replace(Replace(kMemberOpen, "COUNT", std::to_string(players)), "NAME", name);
}

// The text of message number # of a stream: small "g#", or "m#:" and filler
// to 32,000 bytes (filler is made once in the create event).
const char* kSmallText = "(\"g\" + string(#))";
const char* kBigText = "string_copy(\"m\" + string(#) + \":\" + filler, 1, 32000)";
const char* kFiller = "filler = string_repeat(\"x\", 32000);\n";

// Checks the message just received against the next number of stream S:
// S_got counts those exact and in order, a later number that is exact counts
// the ones skipped in S_gaps, anything else counts in S_bad.
std::string CheckInOrder(const std::string& stream, const std::string& text) {
  std::string code = R"(
v = mplay_message_value();
if (!is_string(v)) S_bad += 1;
else if (v == TEXT_GOT) S_got += 1;
else {
  k = real("0" + string_digits(string_copy(v, 1, 12)));
  if (k > S_got && v == TEXT_K) { S_gaps += k - S_got; S_got = k + 1; } else S_bad += 1;
}
)";
  code = Replace(code, "TEXT_GOT", Replace(text, "#", "S_got"));
  code = Replace(code, "TEXT_K", Replace(text, "#", "k"));
  return Replace(code, "S_", stream + "_");
}

// (The language evaluates both sides of && and ||: a call with an effect
// goes in an if of its own.)

// Prints a line of figures: "soak WHAT at=<now> name=value ...".
std::string Report(const std::string& what, const std::vector<std::string>& names) {
  std::string code = "show_debug_message(\"soak " + what + " at=\" + string(current_time)";
  for (const std::string& n : names) code += " + \" " + n + "=\" + string(" + n + ")";
  return code + ");\n";
}

// The two games of the pair run: each sends, every step until the run's
// length, one small guaranteed message (only an accepted one takes the next
// number), one 230-byte plain message and a write of its shared value
// (index 1 for the host, 2 for the member), and reads everything; then it
// tells the other how many it sent and what it wrote last, and ends 3 s
// after it has the other's totals and all the messages they promise.
RGameSpec PairGame(bool is_host, int millis, int speed) {
  RGameSpec g;
  g.name = is_host ? "host" : "member";
  g.speed = speed;
  g.create = (is_host ? HostOpen(2) + "peer = mplay_player_id(1);\n" : MemberOpen("member", 2) + "peer = host;\n") + R"(
pad = string_repeat("p", 230);
t0 = current_time; steps = 0; phase = 0; next_tick = 10000; finish_at = -1; last_write = 0;
sent = 0; refused = 0; plain_sent = 0; plain_refused = 0;
g_got = 0; g_gaps = 0; g_bad = 0; plain_got = 0; plain_bad = 0;
peer_sent = -1; peer_write = -1; shared_last = 0; shared_back = 0; players = 2;
)";
  g.step = Replace(Replace(R"(
steps += 1;
now = current_time - t0;
if (phase == 0 && now >= MILLIS) phase = 1;
if (phase == 0) {
  if (mplay_message_send_guaranteed(peer, 1, "g" + string(sent))) sent += 1; else refused += 1;
  if (mplay_message_send(peer, 2, string_copy("p" + string(plain_sent) + pad, 1, 230))) plain_sent += 1; else plain_refused += 1;
  mplay_data_write(MINE, steps); last_write = steps;
}
if (phase == 1) { if (mplay_message_send_guaranteed(peer, 3, sent)) phase = 2; }
if (phase == 2) { if (mplay_message_send_guaranteed(peer, 4, last_write)) phase = 3; }
while (mplay_message_receive(0)) {
  mid = mplay_message_id();
  if (mid == 1) { CHECK }
  else if (mid == 2) {
    v = mplay_message_value();
    if (is_string(v) && v == string_copy("p" + string_digits(v) + pad, 1, 230)) plain_got += 1; else plain_bad += 1;
  }
  else if (mid == 3) peer_sent = mplay_message_value();
  else if (mid == 4) peer_write = mplay_message_value();
}
s = mplay_data_read(OTHER); if (s < shared_last) shared_back += 1; shared_last = s;
if (now >= next_tick) {
  players = mplay_player_find();
)" + Report("tick", {"steps", "sent", "refused", "g_got", "g_gaps", "g_bad", "plain_sent", "plain_got", "players"}) +
                                   R"(
  next_tick += 10000;
}
if (finish_at < 0 && phase == 3 && peer_write >= 0 && (g_got >= peer_sent || now > MILLIS + 120000)) finish_at = now + 3000;
if ((finish_at >= 0 && now >= finish_at) || now > MILLIS + 300000) {
)" + Report("end", {"steps", "sent", "refused", "plain_sent", "plain_refused", "g_got", "g_gaps", "g_bad",
                    "peer_sent", "plain_got", "plain_bad", "shared_last", "peer_write", "shared_back"}) +
                                   R"(
  game_end();
}
)",
                               "CHECK", CheckInOrder("g", kSmallText)),
                       "MILLIS", std::to_string(millis));
  g.step = Replace(Replace(g.step, "MINE", is_host ? "1" : "2"), "OTHER", is_host ? "2" : "1");
  return g;
}

// The slow-member run: the host sends 32,000 bytes a step to all (only an
// accepted send takes the next number) and reads what the members send; the
// ordinary member reads every step at 60 steps/s, the slow one at 2 and also
// sends a small guaranteed message each of its steps. At the end the host
// tells all how many it sent; each member answers once it has them. The
// host reports once both have answered or one has gone, and plays on for
// 10 s more so a member it dropped can still be told.
std::vector<RGameSpec> SlowGames(int millis) {
  RGameSpec host{"host", 60, HostOpen(3) + kFiller + R"(
t0 = current_time; steps = 0; sent = 0; refused = 0; first_refused_at = -1; from_members = 0; phase = 0;
next_tick = 1000; players = 3; ordinary_done = 0; slow_done = 0; finish_at = -1;
)",
                 R"(
steps += 1;
now = current_time - t0;
if (phase == 0 && now >= MILLIS) phase = 1;
if (phase == 0) {
  if (mplay_message_send_guaranteed(0, 1, BIG_SENT)) sent += 1;
  else { refused += 1; if (first_refused_at < 0) first_refused_at = current_time; }
}
if (phase == 1) { if (mplay_message_send_guaranteed(0, 3, sent)) phase = 2; }
while (mplay_message_receive(0)) {
  mid = mplay_message_id();
  if (mid == 9) ordinary_done = 1; else if (mid == 8) slow_done = 1; else from_members += 1;
}
if (now >= next_tick) {
  players = mplay_player_find();
)" + Report("tick", {"steps", "sent", "refused", "from_members", "players"}) +
                     R"(
  next_tick += 1000;
}
if (finish_at < 0 && ((phase == 2 && ordinary_done && (slow_done || players < 3)) || now > MILLIS + 120000)) {
)" + Report("end", {"steps", "sent", "refused", "first_refused_at", "from_members", "players", "ordinary_done", "slow_done"}) +
                     R"(
  finish_at = now + 10000;
}
if (finish_at >= 0 && now >= finish_at) game_end();
)"};
  host.step = Replace(host.step, "BIG_SENT", Replace(kBigText, "#", "sent"));
  // Both members: read everything each step, and end once they have all the
  // host promised (or a while after the run, or once out of the session).
  const std::string member_create = kFiller + std::string(R"(
t0 = current_time; steps = 0; b_got = 0; b_gaps = 0; b_bad = 0; host_sent = -1; done = 0;
sent = 0; refused = 0; first_refused_at = -1; left_at = -1; next_tick = 10000; players = 3;
)");
  const std::string member_read = R"(
steps += 1;
now = current_time - t0;
while (mplay_message_receive(0)) {
  mid = mplay_message_id();
  if (mid == 1) { CHECK } else if (mid == 3) host_sent = mplay_message_value();
}
)";
  const std::string member_end = R"(
if (!done && host_sent >= 0 && b_got + b_gaps >= host_sent) { done = 1; DONE }
if (done || now > MILLIS + 120000 || (left_at >= 0 && current_time > left_at + 5000)) {
)" + Report("end", {"steps", "b_got", "b_gaps", "b_bad", "host_sent", "sent", "refused", "first_refused_at", "left_at", "players"}) +
                                 R"(
  game_end();
}
)";
  const std::string tick = "if (now >= next_tick) {\n  players = mplay_player_find();\n" +
                           Report("tick", {"steps", "b_got", "b_gaps", "b_bad", "sent", "refused", "players"}) +
                           "  next_tick += 10000;\n}\n";
  RGameSpec ordinary{"ordinary", 60, MemberOpen("ordinary", 3) + member_create,
                     member_read + tick +
                         Replace(member_end, "DONE",
                                 "while (!mplay_message_send_guaranteed(host, 9, 0)) sleep(10); sleep(2000);")};
  RGameSpec slow{"slow", 2, MemberOpen("slow", 3) + member_create, member_read + R"(
if (left_at < 0) {
  if (mplay_message_send_guaranteed(host, 2, "s" + string(sent))) sent += 1;
  else { refused += 1; if (first_refused_at < 0) first_refused_at = current_time; }
  players = mplay_player_find();
  if (players < 3) {
    left_at = current_time;
)" + Report("left", {"players", "b_got", "sent", "refused"}) +
                                                                                R"(
  }
}
)" + tick + Replace(member_end, "DONE", "while (!mplay_message_send_guaranteed(host, 8, 0)) sleep(10); sleep(2000);")};
  std::vector<RGameSpec> games = {host, ordinary, slow};
  for (RGameSpec& g : games) {
    g.step = Replace(Replace(g.step, "CHECK", CheckInOrder("b", kBigText)), "MILLIS", std::to_string(millis));
  }
  return games;
}

// A long transfer: the sender sends count messages of 32,000 bytes, up to
// per_step a step; a send that returns 0 is made again next step. The
// receiver reads every step and, once it has them all (or after ten
// minutes), tells the sender; both then end.
std::vector<RGameSpec> TransferGames(bool host_sends, int count, int per_step) {
  const std::string sender_open = host_sends ? HostOpen(2) + "peer = mplay_player_id(1);\n" : MemberOpen("member", 2) + "peer = host;\n";
  const std::string receiver_open = host_sends ? MemberOpen("member", 2) + "peer = host;\n" : HostOpen(2) + "peer = mplay_player_id(1);\n";
  RGameSpec sender{"sender", 60, sender_open + kFiller + R"(
t0 = current_time; sent = 0; refused = 0; steps = 0; first_sent_at = -1; all_sent_at = -1; answer = -1;
)",
                   Replace(R"(
steps += 1;
for (i = 0; i < PER && sent < COUNT; i += 1) {
  if (!mplay_message_send_guaranteed(peer, 1, BIG_SENT)) { refused += 1; break; }
  if (sent == 0) first_sent_at = current_time;
  sent += 1;
  if (sent == COUNT) all_sent_at = current_time;
}
while (mplay_message_receive(0)) if (mplay_message_id() == 9) answer = mplay_message_value();
if (answer >= 0 || current_time - t0 > 900000) {
)" + Report("end", {"steps", "sent", "refused", "first_sent_at", "all_sent_at", "answer"}) +
                               R"(
  sleep(1000); mplay_message_receive(0);
  game_end();
}
)",
                           "BIG_SENT", Replace(kBigText, "#", "sent"))};
  RGameSpec receiver{"receiver", 60, receiver_open + kFiller + R"(
t0 = current_time; steps = 0; b_got = 0; b_gaps = 0; b_bad = 0; first_at = -1; last_at = -1; next_tick = 5000;
)",
                     R"(
steps += 1;
while (mplay_message_receive(0)) {
  if (first_at < 0) first_at = current_time;
  last_at = current_time;
  CHECK
}
if (current_time - t0 >= next_tick) {
)" + Report("tick", {"b_got", "b_gaps", "b_bad"}) +
                         R"(
  next_tick += 5000;
}
if (b_got + b_gaps + b_bad >= COUNT || current_time - t0 > 600000) {
  while (!mplay_message_send_guaranteed(peer, 9, b_got)) sleep(10);
)" + Report("end", {"steps", "b_got", "b_gaps", "b_bad", "first_at", "last_at"}) +
                         R"(
  sleep(2000); mplay_message_receive(0);
  game_end();
}
)"};
  receiver.step = Replace(receiver.step, "CHECK", CheckInOrder("b", kBigText));
  std::vector<RGameSpec> games = {host_sends ? sender : receiver, host_sends ? receiver : sender};
  for (RGameSpec& g : games) {
    g.step = Replace(Replace(g.step, "COUNT", std::to_string(count)), "PER", std::to_string(per_step));
  }
  return games;
}

// Game data: one object whose create and step events run the game's code,
// placed once in a room of the game's speed.
std::vector<uint8_t> BuildGame(const RGameSpec& spec, uint16_t port) {
  GameDesc game;
  auto object = std::make_shared<CObject>();
  object->GetOrAddEvent(kEventTypeCreate, 0)->actions.push_back(CodeAction(Replace(spec.create, "PORT", std::to_string(port))));
  object->GetOrAddEvent(kEventTypeStep, kStepNormal)->actions.push_back(CodeAction(spec.step));
  game.objects.push_back(WEntry<CObject>{true, "player", object});
  CRoom& room = *game.rooms[0].res;
  room.speed = spec.speed;
  RRoomInstance instance;
  instance.object = 0;
  instance.id = ++game.last_instance_id;
  room.instance_records.push_back(instance);
  game.settings.show_errors = false;
  game.settings.write_error_log = true;
  return WriteGameData(game);
}

int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process running the program at path, or 0.
pid_t ProcessOf(const std::string& path) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  pid_t found = 0;
  while (dirent* e = readdir(proc)) {
    const pid_t pid = pid_t(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::error_code ec;
    if (fs::read_symlink(fs::path("/proc") / e->d_name / "exe", ec) == path) found = pid;
  }
  closedir(proc);
  return found;
}

// The resident set of the process in MB (0 once it has ended).
double ResidentMB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// What a game printed: its "soak" lines, with times made seconds since the
// start, and the figures of its last line of each kind.
struct RGameRun {
  std::string name;
  platform::RChildResult result;
  std::vector<std::string> lines;
  std::map<std::string, std::map<std::string, std::string>> last;  // kind -> name -> value
  std::vector<std::map<std::string, std::string>> ticks;            // the "tick" lines in order
};

std::string SecondsSince(int64_t start, const std::string& at) {
  const int64_t ms = int64_t(uint32_t(std::atoll(at.c_str())) - uint32_t(start));
  char text[32];
  std::snprintf(text, sizeof text, "%.1fs", double(ms) / 1000.0);
  return text;
}

void ReadLines(RGameRun& run, int64_t start) {
  std::istringstream in(run.result.err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("soak ", 0) != 0) continue;
    std::istringstream words(line.substr(5));
    std::string kind, word, shown = kind;
    words >> kind;
    shown = kind;
    while (words >> word) {
      const size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      std::string name = word.substr(0, eq), value = word.substr(eq + 1);
      const bool is_time = name == "at" || (name.size() > 3 && name.substr(name.size() - 3) == "_at" && value != "-1" &&
                                            std::atoll(value.c_str()) > 100000);
      if (is_time) value = SecondsSince(start, value);
      run.last[kind][name] = value;
      shown += " " + name + "=" + value;
    }
    if (kind == "tick") run.ticks.push_back(run.last[kind]);
    run.lines.push_back(shown);
  }
}

// One sample of the host's resident memory: seconds since the start, MB.
using RMemorySample = std::pair<double, double>;

// Packs and runs the games side by side; while they play, samples the
// first game's resident memory each second.
std::vector<RGameRun> RunGames(const std::vector<RGameSpec>& specs, int timeout_ms,
                               std::vector<RMemorySample>* memory = nullptr) {
  const fs::path dir = fs::temp_directory_path() / ("session_soak_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const uint16_t port = FreeUdpPort();
  std::vector<std::string> exes;
  for (const RGameSpec& spec : specs) {
    const fs::path folder = dir / spec.name;
    fs::create_directories(folder / "tmp");
    exes.push_back((folder / "game.exe").string());
    if (PackGame(RUNNER_EXE, BuildGame(spec, port), exes.back()) == 0) {
      std::fprintf(stderr, "cannot pack %s\n", exes.back().c_str());
      std::exit(2);
    }
  }
  const int64_t start = NowMillis();
  std::vector<std::future<platform::RChildResult>> futures;
  for (size_t i = 0; i < specs.size(); ++i) {
    const fs::path folder = fs::path(exes[i]).parent_path();
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "VANTREL_MESSAGES=stderr",
                                          "TMPDIR=" + (folder / "tmp").string(),
                                          "XDG_CONFIG_HOME=" + (folder / "config").string()};
    futures.push_back(std::async(std::launch::async, [=] {
      return platform::RunAndCapture({exes[i]}, env, {"DISPLAY", "WAYLAND_DISPLAY", "VANTREL_MAX_STEPS"}, folder.string(),
                                     timeout_ms);
    }));
  }
  pid_t host = 0;
  for (int i = 0; i < 100 && host == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host = ProcessOf(exes[0]);
  }
  while (futures[0].wait_for(std::chrono::seconds(1)) != std::future_status::ready)
    if (memory != nullptr) memory->push_back({double(NowMillis() - start) / 1000.0, ResidentMB(host)});
  std::vector<RGameRun> runs;
  for (size_t i = 0; i < specs.size(); ++i) {
    RGameRun run{specs[i].name, futures[i].get(), {}, {}, {}};
    ReadLines(run, start);
    runs.push_back(std::move(run));
  }
  bool sound = true;
  for (const RGameRun& run : runs) sound = sound && run.result.exit_status == 0;
  if (sound) fs::remove_all(dir);
  return runs;
}

// Prints every game's lines; false when a game did not end by itself.
bool PrintRuns(const std::vector<RGameRun>& runs, bool ticks) {
  bool ended = true;
  for (const RGameRun& run : runs) {
    std::printf("[%s] exit %d\n", run.name.c_str(), run.result.exit_status);
    for (const std::string& line : run.lines)
      if (ticks || line.rfind("tick", 0) != 0) std::printf("  %s\n", line.c_str());
    if (run.result.exit_status != 0 || run.last.count("end") == 0) {
      ended = false;
      std::printf("  did not end as planned; its standard error:\n%s\n", run.result.err.substr(0, 4000).c_str());
    }
  }
  return ended;
}

long Figure(const RGameRun& run, const std::string& kind, const std::string& name) {
  auto k = run.last.find(kind);
  if (k == run.last.end()) return -1;
  auto v = k->second.find(name);
  return v == k->second.end() ? -1 : std::atol(v->second.c_str());
}

// Guaranteed messages of a stream: what the sender's sends accepted against
// what arrived exact and in order; true when none is missing or bad.
bool Delivered(const char* what, long accepted, long got, long gaps, long bad) {
  std::printf("%s: accepted %ld, arrived in order %ld, skipped %ld, bad %ld, lost %ld\n", what, accepted, got - gaps,
              gaps, bad, accepted - (got - gaps));
  return accepted >= 0 && got == accepted && gaps == 0 && bad == 0;
}

int Pair(int seconds, int speed) {
  const auto runs = RunGames({PairGame(true, seconds * 1000, speed), PairGame(false, seconds * 1000, speed)},
                             (seconds + 400) * 1000);
  bool ok = PrintRuns(runs, true);
  for (int side = 0; side < 2; ++side) {
    const RGameRun &from = runs[size_t(side)], &to = runs[size_t(1 - side)];
    const std::string what = "guaranteed " + from.name + " -> " + to.name;
    ok = Delivered(what.c_str(), Figure(from, "end", "sent"), Figure(to, "end", "g_got"), Figure(to, "end", "g_gaps"),
                   Figure(to, "end", "g_bad")) &&
         ok;
    std::printf("plain %s -> %s: sent %ld, arrived %ld (bad %ld); shared value: last read %ld, last written %ld, "
                "read going back %ld times\n",
                from.name.c_str(), to.name.c_str(), Figure(from, "end", "plain_sent"), Figure(to, "end", "plain_got"),
                Figure(to, "end", "plain_bad"), Figure(to, "end", "shared_last"), Figure(to, "end", "peer_write"),
                Figure(to, "end", "shared_back"));
  }
  return ok ? 0 : 1;
}

// The host's memory at the seconds of play given (counted from the moment
// all players were in), and its steps a second over the run's one-second
// ticks: least, middle and most.
void PrintHostFigures(const RGameRun& host, const std::vector<RMemorySample>& memory, int seconds) {
  const double ready = host.last.count("ready") ? std::atof(host.last.at("ready").at("at").c_str()) : 0;
  double peak = 0;
  for (const RMemorySample& m : memory) peak = std::max(peak, m.second);
  std::printf("host memory:");
  for (const RMemorySample& m : memory)
    if (m.first >= ready) {
      std::printf(" %.1f MB when all were in;", m.second);
      break;
    }
  for (int at : {10, 20, 40, 60, 90, 100}) {
    if (at > seconds) break;
    for (const RMemorySample& m : memory)
      if (m.first >= ready + at) {
        std::printf(" %d s: %.1f MB", at, m.second);
        break;
      }
  }
  std::printf("; peak of the 1 s samples %.1f MB\n", peak);
  std::vector<double> rates;
  for (size_t i = 1; i < host.ticks.size(); ++i) {
    const double dt = std::atof(host.ticks[i].at("at").c_str()) - std::atof(host.ticks[i - 1].at("at").c_str());
    const double steps = std::atof(host.ticks[i].at("steps").c_str()) - std::atof(host.ticks[i - 1].at("steps").c_str());
    if (dt > 0) rates.push_back(steps / dt);
  }
  std::sort(rates.begin(), rates.end());
  if (!rates.empty())
    std::printf("host steps/s over %zu ticks: least %.0f, middle %.0f, most %.0f\n", rates.size(), rates.front(),
                rates[rates.size() / 2], rates.back());
}

int Slow(int seconds) {
  std::vector<RMemorySample> memory;
  const auto runs = RunGames(SlowGames(seconds * 1000), (seconds + 300) * 1000, &memory);
  bool ok = PrintRuns(runs, true);
  const RGameRun &host = runs[0], &ordinary = runs[1], &slow = runs[2];
  PrintHostFigures(host, memory, seconds);
  ok = Delivered("host -> ordinary member", Figure(host, "end", "sent"), Figure(ordinary, "end", "b_got"),
                 Figure(ordinary, "end", "b_gaps"), Figure(ordinary, "end", "b_bad")) &&
       ok;
  std::printf("host: %ld steps, %ld sends accepted, %ld refused; slow member: %ld arrived (bad %ld), its sends %ld "
              "accepted, %ld refused\n",
              Figure(host, "end", "steps"), Figure(host, "end", "sent"), Figure(host, "end", "refused"),
              Figure(slow, "end", "b_got"), Figure(slow, "end", "b_bad"), Figure(slow, "end", "sent"),
              Figure(slow, "end", "refused"));
  return ok ? 0 : 1;
}

int Transfer(bool host_sends, int count, int per_step) {
  const auto runs = RunGames(TransferGames(host_sends, count, per_step), 1200 * 1000);
  bool ok = PrintRuns(runs, true);
  const RGameRun& sender = runs[host_sends ? 0 : 1];
  const RGameRun& receiver = runs[host_sends ? 1 : 0];
  ok = Delivered(host_sends ? "host -> member" : "member -> host", Figure(sender, "end", "sent"),
                 Figure(receiver, "end", "b_got"), Figure(receiver, "end", "b_gaps"), Figure(receiver, "end", "b_bad")) &&
       ok;
  const auto& s = sender.last.at("end");
  const auto& r = receiver.last.count("end") ? receiver.last.at("end") : s;
  std::printf("first send at %s, last accepted at %s, first arrival at %s, last arrival at %s; sends refused %s\n",
              s.count("first_sent_at") ? s.at("first_sent_at").c_str() : "?",
              s.count("all_sent_at") ? s.at("all_sent_at").c_str() : "?",
              r.count("first_at") ? r.at("first_at").c_str() : "?", r.count("last_at") ? r.at("last_at").c_str() : "?",
              s.count("refused") ? s.at("refused").c_str() : "?");
  return ok ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_session_soak pair [seconds=600] [room speed=60]\n"
               "       bench_session_soak slow [seconds=100]\n"
               "       bench_session_soak to-host [count=2100]\n"
               "       bench_session_soak to-member [count=1200]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string scenario = argv[1];
  auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
  if (scenario == "pair") return Pair(arg(2, 600), arg(3, 60));
  if (scenario == "slow") return Slow(arg(2, 100));
  if (scenario == "to-host") return Transfer(false, arg(2, 2100), 2);
  if (scenario == "to-member") return Transfer(true, arg(2, 1200), 4);
  return Usage();
}
