// Every registered built-in, called with hostile arguments from a loaded game
// between its steps, must neither trip a sanitizer, nor throw, nor run for
// seconds, nor ask for a huge allocation.
//
// The registry is walked, so a family added later is swept with no change
// here. The calls run in child processes (this same test program) over a
// range of function ids: a crash ends only its child, and the parent starts
// the next child after the function that crashed, so one fault cannot hide
// the rest. The parent prints what it saw: functions, calls and findings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "core/resources/background.h"
#include "core/resources/font.h"
#include "core/loop/loop_state.h"
#include "core/loop/run_state.h"
#include "core/loop/input_state.h"
#include "core/resources/path.h"
#include "core/resources/sound.h"
#include "core/resources/trigger.h"
#include "functions/function_families.h"
#include "platform/process/process_capture.h"
#include "platform/files/self_exe.h"
#include "script/function_registry.h"
#include "script/script.h"
#include "tests/support/fixtures/loop_fixture.h"
#include "tests/support/fixtures/sound_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The child's range of function ids, "first:end:skip" (end excluded; the
// first skip calls of the first function were made by an earlier child).
constexpr const char* kRangeVariable = "HOSTILE_SWEEP_RANGE";
// Set in the children of the secure-mode run: secure mode is on (SecureRun).
constexpr const char* kSecureVariable = "HOSTILE_SWEEP_SECURE";
// A call that computes for longer than this (processor time, so a busy
// machine does not count), or waits for longer than the second limit, is
// reported with its arguments.
constexpr int kCallLimitSeconds = 10;
constexpr int kCallWaitLimitSeconds = 90;
constexpr int kRandomCallsPerFunction = 16;
constexpr int kChunks = 12;

// The drive-letter names the sweep uses map to this name in the root, which
// the sweep removes again. The secure-mode run uses names of its own, so a
// sweep running beside it cannot make them appear.
bool SecureRun() { return std::getenv("HOSTILE_SWEEP_SECURE") != nullptr; }
std::string RootName(bool secure) { return secure ? "hostile_sweep_secure_x" : "hostile_sweep_x"; }
std::string ShareName(bool secure) { return secure ? "secure_server" : "server"; }

// The values every argument slot gets in turn: numbers at the edges of the
// integer widths and of the doubles (NaN, infinities, -0 included), texts
// that are empty, huge, hold NUL, control or UTF-8 characters, or name places
// outside the game's folder (relative, drive-letter and network-share forms),
// and ids that exist (0..2, the first instance) or do not.
std::vector<RValue> HostileValues() {
  return {RValue(0.0),           RValue(1.0),      RValue(-1.0),         RValue(0.5),
          RValue(2.5),           RValue(-2147483649.0), RValue(4294967296.0), RValue(1e300),
          RValue(-1e300),        RValue(1e-300),   RValue(std::string()), RValue(std::string(100000, 'x')),
          RValue("../../etc/passwd"), RValue("\\\\" + ShareName(SecureRun()) + "\\share\\x"), RValue(3.0),
          RValue(999999.0),
          RValue(-4.0),          RValue(100001.0),
          RValue(std::numeric_limits<double>::quiet_NaN()), RValue(std::numeric_limits<double>::infinity()),
          RValue(-std::numeric_limits<double>::infinity()), RValue(-0.0), RValue(1e308),
          RValue(-9223372036854775808.0), RValue(std::string("a\0b\0", 4)), RValue("\x01\t\r\n\x1b[2J\x7f"),
          RValue("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xff\xfe"), RValue("C:" + RootName(SecureRun())),
          RValue("C:..\\..\\" + RootName(SecureRun()))};
}

// The call in progress, for the watchdog and for reports.
struct RCurrentCall {
  std::mutex lock;
  std::string text;
  std::atomic<uint64_t> serial{0};
};

RCurrentCall& CurrentCall() {
  static RCurrentCall call;
  return call;
}

std::string Describe(const std::string& name, int argc, const RValue* args) {
  std::ostringstream out;
  out.precision(17);
  out << name << "(";
  for (int i = 0; i < argc; ++i) {
    if (i) out << ", ";
    if (args[i].IsString()) {
      const std::string& s = args[i].Str();
      if (s.size() > 40)
        out << "<text of " << s.size() << " chars>";
      else
        out << '"' << s << '"';
    } else {
      out << args[i].real;
    }
  }
  out << ")";
  return out.str();
}

// Reports (and ends the child) when one call has run for too long: the
// parent then reads the call from the report.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(stop_lock_);
      stop_ = true;
    }
    stop_signal_.notify_all();
    thread_.join();
  }

 private:
  void Watch() {
    RCurrentCall& call = CurrentCall();
    uint64_t seen = call.serial.load();
    auto since = std::chrono::steady_clock::now();
    std::clock_t cpu_since = std::clock();
    std::unique_lock<std::mutex> hold(stop_lock_);
    while (!stop_signal_.wait_for(hold, std::chrono::milliseconds(200), [this] { return stop_; })) {
      const uint64_t now_serial = call.serial.load();
      const auto now = std::chrono::steady_clock::now();
      if (now_serial != seen || (now_serial & 1) == 0) {
        seen = now_serial;
        since = now;
        cpu_since = std::clock();
        continue;
      }
      const double cpu_seconds = double(std::clock() - cpu_since) / CLOCKS_PER_SEC;
      if (cpu_seconds > kCallLimitSeconds || now - since > std::chrono::seconds(kCallWaitLimitSeconds)) {
        std::lock_guard<std::mutex> text_hold(call.lock);
        std::printf("finding call over %d s: %s\n", kCallLimitSeconds, call.text.c_str());
        std::fflush(stdout);
        std::_Exit(3);
      }
    }
  }

  std::mutex stop_lock_;
  std::condition_variable stop_signal_;
  bool stop_ = false;
  std::thread thread_;
};

// The calls of one function: each hostile value in each slot (the others
// 0), then random combinations drawn with a seed fixed by the name.
std::vector<std::vector<RValue>> CallsFor(const RBuiltinFunction& f) {
  const std::vector<RValue> values = HostileValues();
  const int slots = f.argument_count >= 0 ? f.argument_count : kMaxCallArguments;
  std::vector<std::vector<RValue>> calls;
  if (slots == 0) calls.push_back({});
  for (int slot = 0; slot < slots; ++slot)
    for (const RValue& v : values) {
      std::vector<RValue> args(size_t(slots), RValue(0.0));
      args[size_t(slot)] = v;
      calls.push_back(std::move(args));
    }
  uint32_t seed = 2166136261u;
  for (char c : f.name) seed = (seed ^ uint8_t(c)) * 16777619u;
  std::mt19937 random(seed);
  const int random_calls = slots == 0 ? 1 : kRandomCallsPerFunction;
  for (int n = 0; n < random_calls; ++n) {
    const int argc = f.argument_count >= 0 ? slots : int(random() % (kMaxCallArguments + 1));
    std::vector<RValue> args;
    for (int i = 0; i < argc; ++i) args.push_back(values[random() % values.size()]);
    calls.push_back(std::move(args));
  }
  return calls;
}

// A game with three resources of each kind, so ids 0..2 exist, and a room
// with views and an instance of each object.
class HostileSweepChild : public looptest::LoopGame {
 protected:
  void BuildGame() {
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      game_.sprites.push_back({true, "spr" + n, looptest::SquareSprite(8 + 8 * i)});
      game_.backgrounds.push_back({true, "bck" + n, SolidBackground(16 + 16 * i, 0xFF336699u)});
      auto sound = std::make_shared<CSound>();
      sound->kind = 0;
      sound->file_type = ".wav";
      sound->file_name = "snd" + n + ".wav";
      sound->data = std::make_unique<CStream>(soundtest::FloatWave(soundtest::Sine(440, 441)));
      game_.sounds.push_back({true, "snd" + n, sound});
      auto path = std::make_shared<CPath>();
      path->points = {{0, 0, 100}, {64, 0, 100}, {64, 64, 50}};
      path->kind = i % 2;
      path->closed = i == 2;
      path->Recompute();
      game_.paths.push_back({true, "pth" + n, path});
      auto script = std::make_shared<CScript>();
      script->source = "return argument0;";
      game_.scripts.push_back({true, "scr" + n, script});
      auto font = std::make_shared<CFont>();
      font->name = "Arial";
      font->size = 10 + i;
      font->first = 32;
      font->last = 127;
      game_.fonts.push_back({true, "fnt" + n, font});
      auto line = std::make_shared<CTimeLine>();
      line->AddMoment(i);
      game_.timelines.push_back({true, "tml" + n, line});
      looptest::ObjectBuilder object;
      object.Sprite(i).Solid(i == 1);
      AddObject("obj" + n, object);
      AddRoom("rm" + n);
    }
    // A small room keeps drawing over the whole room (tiles) quick.
    CRoom& room = RoomRes(0);
    room.width = 160;
    room.height = 120;
    room.views_enabled = true;
    for (int v = 0; v < 2; ++v) {
      auto view = std::make_unique<CView>();
      view->visible = true;
      view->wview = view->wport = 80;
      view->hview = view->hport = 120;
      view->xport = 80 * v;
      room.views[size_t(v)] = std::move(view);
    }
    for (int i = 0; i < 3; ++i) Place(0, i, 40 * i, 40 * i);
  }

  // Runs one function's calls from the skip-th on; findings go to standard
  // output, and each call's number before it runs, so the parent can go on
  // after a call that crashed the child.
  void SweepFunction(const RBuiltinFunction& f, int skip) {
    std::vector<std::vector<RValue>> calls = CallsFor(f);
    for (size_t n = size_t(std::max(skip, 0)); n < calls.size(); ++n) {
      std::vector<RValue>& given = calls[n];
      std::printf("call %zu\n", n);
      std::fflush(stdout);
      const int argc = int(given.size());
      given.resize(kMaxCallArguments);
      RCurrentCall& call = CurrentCall();
      {
        std::lock_guard<std::mutex> hold(call.lock);
        call.text = Describe(f.name, argc, given.data());
      }
      ++call.serial;  // odd: a call is running
      CInstance* self = FirstInstance();
      RValue result(0.0);
      try {
        f.handler(self, self, argc, given.data(), result);
      } catch (const std::exception& e) {
        std::printf("finding exception \"%s\" from %s\n", e.what(), call.text.c_str());
      } catch (...) {
        std::printf("finding exception from %s\n", call.text.c_str());
      }
      ++call.serial;
      ++calls_;
    }
  }

  // An instance of the live room when there is one, else one of our own.
  CInstance* FirstInstance() {
    CRoom* room = g_loop.current_room;
    if (room)
      for (int32_t i = 0; i < room->InstanceCount(); ++i)
        if (CInstance* inst = room->GetInstance(i)) return inst;
    return &spare_;
  }

  CInstance spare_{0, 0, 0, 0};
  int64_t calls_ = 0;
};

bool ParseRange(const char* text, int32_t& first, int32_t& end, int& skip) {
  return text && std::sscanf(text, "%d:%d:%d", &first, &end, &skip) == 3 && first >= 0 && first <= end && skip >= 0;
}

// The child: one function per step of the running game, until the range is
// done; a game ended or restarted by a call is started again. Without the
// range in its environment (a plain run of the suite) it has nothing to do.
TEST_F(HostileSweepChild, CallsEachBuiltinOfTheRange) {
  const char* range = std::getenv(kRangeVariable);
  if (range == nullptr) return;
  int32_t first = 0, end = 0;
  int skip = 0;
  ASSERT_TRUE(ParseRange(range, first, end, skip));
  BuildGame();
  ASSERT_TRUE(Load()) << load_message_;
  end = std::min(end, FunctionCount());
  int32_t next = first;
  int32_t functions = 0;
  bool inside = false;
  on_pump_ = [&](int64_t) {
    if (inside) {
      // A call that pumps messages runs no calls itself; one that waits for
      // a key or a button (keyboard_wait, mouse_wait) is given one, as a
      // player would.
      g_input.keyboard_lastkey = 'A';
      g_input.mouse_lastbutton = 1;
      return;
    }
    inside = true;
    if (next < end) {
      const RBuiltinFunction* f = GetBuiltinFunction(next);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
      std::printf("begin %d %s %lld\n", next, f ? f->name.c_str() : "?", static_cast<long long>(ms.count()));
      std::fflush(stdout);
      if (f && f->handler) {
        // Loading the game set the flag from the key store; the secure run
        // sets it again.
        if (std::getenv(kSecureVariable)) g_run.secure_mode = true;
        SweepFunction(*f, next == first ? skip : 0);
        ++functions;
      }
      ++next;
    } else {
      g_run.pending_room_change = kRoomChangeEnd;
    }
    inside = false;
  };
  Watchdog watchdog;
  for (int restarts = 0; next < end && restarts < 1000; ++restarts) Play(1000000);
  on_pump_ = nullptr;
  std::printf("end functions=%d calls=%lld\n", functions, static_cast<long long>(calls_));
  std::fflush(stdout);
  EXPECT_EQ(next, end);
}

// What the parent gathered from its children.
struct RSweepTally {
  std::set<int32_t> functions;  // the ids begun, whichever child ran them
  long long calls = 0;
  std::vector<std::string> findings;
};

// The first line of text that holds one of the marks, trimmed.
std::string FirstLineWith(const std::string& text, std::initializer_list<const char*> marks) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    for (const char* mark : marks)
      if (line.find(mark) != std::string::npos) return line.substr(0, 400);
  return "";
}

// Reads one child's output into the tally; the id of the function the child
// began last (-1 when none) and the number of its call that was running
// (last_call; -1 when none had begun).
int32_t ReadChildOutput(const platform::RChildResult& r, RSweepTally& tally, bool& finished, std::string& last,
                        long& last_call) {
  std::istringstream in(r.out);
  std::string line;
  int32_t last_id = -1;
  finished = false;
  last_call = -1;
  while (std::getline(in, line)) {
    int32_t id = 0;
    char name[256] = {};
    int functions = 0;
    long long calls = 0;
    long call = 0;
    if (std::sscanf(line.c_str(), "begin %d %255s", &id, name) == 2) {
      tally.functions.insert(id);
      last_id = id;
      last = name;
      last_call = -1;
    } else if (std::sscanf(line.c_str(), "call %ld", &call) == 1) {
      last_call = call;
      ++tally.calls;
    } else if (line.rfind("finding ", 0) == 0) {
      tally.findings.push_back(line.substr(8));
    } else if (std::sscanf(line.c_str(), "end functions=%d calls=%lld", &functions, &calls) == 2) {
      finished = true;
    }
  }
  return last_id;
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && fs::exists(fs::path(dir) / program)) return (fs::path(dir) / program).string();
  return "";
}

// The children's current folder: deep enough that "../../x" stays inside the
// test's own folder.
fs::path WorkFolder(const fs::path& folder) { return folder / "a" / "b"; }

// A game may create folders at any absolute path; the sweep's network-share
// name reaches the root as "/server/share/x". What the sweep made there is
// removed again (only folders it found missing, and only when empty).
class RootFolderGuard {
 public:
  explicit RootFolderGuard(bool secure)
      : share_("/" + ShareName(secure)), drive_("/" + RootName(secure)), had_(fs::exists(share_)),
        had_drive_(fs::exists(drive_)) {}
  ~RootFolderGuard() {
    std::error_code ignored;
    if (!had_drive_) fs::remove(drive_, ignored);
    if (had_) return;
    for (const std::string& p : {share_ + "/share/x", share_ + "/share", share_}) fs::remove(p, ignored);
  }
  // Whether the run made either name in the root.
  bool MadeAny() const { return (!had_ && fs::exists(share_)) || (!had_drive_ && fs::exists(drive_)); }

 private:
  std::string share_, drive_;
  bool had_;
  bool had_drive_;
};

// Runs the ids [first, end) in children, each starting after the function
// that ended the one before it.
RSweepTally SweepRange(int32_t first, int32_t end, const fs::path& folder, bool secure) {
  RSweepTally tally;
  const std::string exe = platform::SelfExePath();
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);
  // Nothing a call names is found on the search path; the sanitizer's
  // symbolizer is given by its full path.
  std::vector<std::string> env = {
      "HOME=" + folder.string(), "XDG_CONFIG_HOME=" + (folder / "config").string(),
      "TMPDIR=" + (folder / "tmp").string(), "PATH=" + bin.string(),
      "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:max_allocation_size_mb=512:hard_rss_limit_mb=3072",
      // A build whose undefined-behaviour checks recover stops at the first
      // report too, so the next child goes on after the call.
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
      "ASAN_SYMBOLIZER_PATH=" + FindOnPath("llvm-symbolizer")};
  if (secure) env.push_back(std::string(kSecureVariable) + "=1");
  fs::create_directories(folder / "tmp");
  int32_t from = first;
  long skip = 0;
  while (from < end) {
    std::vector<std::string> child_env = env;
    child_env.push_back(std::string(kRangeVariable) + "=" + std::to_string(from) + ":" + std::to_string(end) + ":" +
                        std::to_string(skip));
    // The child runs its one test whichever shard of the chunks the parent
    // was given.
    const platform::RChildResult r = platform::RunAndCapture(
        {exe, "--gtest_filter=HostileSweepChild.*"}, child_env, {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"},
        WorkFolder(folder).string(), 200000);
    bool finished = false;
    std::string last;
    long last_call = -1;
    const int32_t last_id = ReadChildOutput(r, tally, finished, last, last_call);
    if (finished && r.exit_status == 0) break;
    std::string why = FirstLineWith(r.err, {"runtime error", "ERROR: ", "SUMMARY: ", "Failure"});
    if (why.empty()) why = "exit status " + std::to_string(r.exit_status);
    if (!r.started) {
      tally.findings.push_back("the child could not start");
      break;
    }
    if (finished) {  // the calls ran, the process end did not go well (a leak report)
      tally.findings.push_back("at the end of the ids from " + std::to_string(from) + ": " + why);
      break;
    }
    // Killed at the child's time limit (a slow machine), not stopped by a
    // finding: a call that runs too long is reported by the watchdog. When
    // the child got on, the next one runs the interrupted call again.
    const bool got_on = last_id > from || (last_id == from && last_call > skip);
    if (r.exit_status == 128 + 9 && got_on) {
      from = last_id;
      skip = std::max(last_call, 0L);
      if (last_call >= 0) --tally.calls;  // counted again when it runs again
      continue;
    }
    tally.findings.push_back(last + ": " + why);
    if (last_id < from) break;
    // The next child goes on with the call after the one that crashed.
    from = last_id;
    skip = last_call + 1;
    if (last_call < 0) {
      from = last_id + 1;
      skip = 0;
    }
  }
  return tally;
}

// Chunks 0 to kChunks - 1 split the ids; chunk kChunks is the chunk that
// holds the file family, swept again with secure mode on, which must then
// create nothing outside the sweep's folder: none of the names in the root
// that its drive-letter and network-share values map to.
class HostileSweep : public ::testing::TestWithParam<int> {};

TEST_P(HostileSweep, EveryBuiltinSurvivesHostileArguments) {
  RegisterAllFunctions();
  int32_t unused = -1;
  if (!FindBuiltinFunction("instance_create", unused)) RegisterGameFunctions();
  const int32_t count = FunctionCount();
  const bool secure = GetParam() == kChunks;
  int chunk = GetParam();
  if (secure) {
    int32_t writer = 0;
    ASSERT_TRUE(FindBuiltinFunction("file_text_open_write", writer));
    chunk = int(int64_t(writer) * kChunks / count);
    while (count * (chunk + 1) / kChunks <= writer) ++chunk;
  }
  const int32_t first = count * chunk / kChunks;
  const int32_t end = count * (chunk + 1) / kChunks;
  const fs::path folder =
      fs::temp_directory_path() / ("hostile_sweep_" + std::to_string(GetParam()) + "_" + std::to_string(std::random_device()()));
  fs::create_directories(WorkFolder(folder));
  RSweepTally tally;
  {
    RootFolderGuard root(secure);
    tally = SweepRange(first, end, folder, secure);
    if (secure) {
      EXPECT_FALSE(root.MadeAny());
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::printf("hostile sweep of ids %d..%d%s: functions %d, calls %lld, findings %zu\n", first, end - 1,
              secure ? " in secure mode" : "", int(tally.functions.size()), tally.calls, tally.findings.size());
  for (const std::string& f : tally.findings) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Chunks, HostileSweep, ::testing::Range(0, kChunks + 1));

}  // namespace
