#include "platform/process/process_launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files/file_ops.h"

extern char** environ;

namespace platform {

std::vector<std::string> SplitArguments(const std::string& arguments) {
  std::vector<std::string> words;
  std::string cur;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    char c = arguments[i];
    if (c == '\\' && i + 1 < arguments.size() && arguments[i + 1] == '"') {
      cur += '"';
      in_word = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(cur);
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(cur);
  return words;
}

namespace {
// The launcher's state: the children started without waiting, collected
// later so they leave no zombies, without touching children that other code
// waits for. Process bookkeeping, not a game's: a reset that forgot a child
// would leave it a zombie, so nothing resets it.
struct ProcessLaunchState {
  std::vector<pid_t> unwaited;
};
ProcessLaunchState g_process_launch;

void ReapUnwaited() {
  std::vector<pid_t>& unwaited = g_process_launch.unwaited;
  for (size_t i = 0; i < unwaited.size();) {
    if (waitpid(unwaited[i], nullptr, WNOHANG) != 0) {
      unwaited.erase(unwaited.begin() + long(i));
    } else {
      ++i;
    }
  }
}
}  // namespace

static pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, bool search_path) {
  std::vector<std::string> all;
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
#endif
  // The runner ignores SIGPIPE, and an ignored signal stays ignored across
  // exec: the program gets the default back, as a shell would start it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = search_path ? posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), environ)
                       : posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

bool SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& folder, bool wait, void (*pump)()) {
  // A bare name is looked up on PATH like the shell would, a path is taken as is.
  bool search = program.find('/') == std::string::npos;
  pid_t pid = Spawn(program, args, folder, search);
  if (pid < 0) return false;
  ReapUnwaited();
  if (!wait) {
    g_process_launch.unwaited.push_back(pid);
    return true;
  }
  while (true) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (pump) pump();
    timespec ts{0, 50 * 1000000L};
    nanosleep(&ts, nullptr);
  }
  return true;
}

bool OpenWithDesktop(const std::string& target, const std::string& folder) {
  // xdg-open takes a word starting with "-" for one of its options and has
  // no "--" to end them. No address starts so (a scheme starts with a
  // letter), so such a target is a file name: it goes by its absolute path,
  // from the folder the handler starts in.
  std::string path = target;
  if (!path.empty() && path[0] == '-') {
    std::string base = folder.empty() || folder[0] != '/' ? CurrentFolder() : folder;
    if (!folder.empty() && folder[0] != '/') base += "/" + folder;
    path = (base == "/" ? "" : base) + "/" + path;
  }
  pid_t pid = Spawn("xdg-open", {path}, folder, true);
  if (pid < 0) return false;
  ReapUnwaited();
  g_process_launch.unwaited.push_back(pid);
  return true;
}

void RaiseProcessPriority(int level) {
  if (level <= 0) return;
  int nice_value = level == 1 ? -5 : -10;
  // Lowering niceness needs privileges; without them this quietly does nothing.
  setpriority(PRIO_PROCESS, 0, nice_value);
}

}  // namespace platform
