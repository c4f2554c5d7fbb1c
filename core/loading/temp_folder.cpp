#include "core/loading/temp_folder.h"

#include <vector>

#include "core/loop/run_state.h"
#include "platform/events/event_pump.h"
#include "platform/desktop/message_box.h"
#include "platform/files/file_ops.h"
#include "platform/files/run_leftovers.h"
#include "platform/files/key_store.h"
#include "platform/files/path_translate.h"
#include "platform/process/end_removals.h"
#include "platform/process/process_launch.h"
#include "platform/files/self_exe.h"
#include "platform/text/cp1252.h"
#include "script/random.h"

namespace {

// Run folders are named prefix + a number + "_" + the process id, so the
// folder of a killed run is known for ours and removed by a later start.
constexpr const char* kRunFolderPrefix = "vt_ttt_";

// The run's folder, and its entry in the table an end cut short removes
// from (platform/process/end_removals.h).
struct TempFolderState {
  std::string folder;
  platform::KeptRemoval kept = platform::kNotKept;
};
TempFolderState g_temp;

std::string ExeFolder() {
  std::string exe = platform::SelfExePath();
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// The base as the configuration says: "tempdir.txt", then TMPDIR, "temp", "tmp".
// In secure mode "tempdir.txt" is not read: the game ships it, and the
// folder it names would be made, with all its parents, wherever it points.
std::string ChooseBase() {
  std::string file = ExeFolder() + "/tempdir.txt";
  if (!g_run.secure_mode && platform::PathExists(file)) {
    std::string line;
    if (platform::ReadFirstLine(file, line)) {
      if (!line.empty()) return platform::NativePath(line);
    } else {
      ShowMessage("Cannot read the file " + platform::GameFileName(file) + ".");
    }
  }
  for (const char* var : {"TMPDIR", "temp", "tmp"}) {
    std::string v = platform::GetEnvironment(var);
    if (!v.empty()) return platform::NativePath(platform::GameFileName(v));
  }
  return "/tmp";
}

// Where runs make their folders and write their files: the places a killed
// run may have left a folder or a partial file in.
std::vector<std::string> TempBaseCandidates() { return {ChooseBase(), "/tmp", platform::CurrentFolder()}; }
std::vector<std::string> WrittenFolders() {
  return {platform::CurrentFolder(), ExeFolder(), platform::KeyStoreFolder()};
}

// Removes what killed runs left: their run folders under the bases and
// their partial files where runs write. Only names of this program's own
// forms whose process is gone are touched (see platform/files/file_ops.h).
void RemoveLeftoversOfDeadRuns(const std::vector<std::string>& bases) {
  for (const std::string& base : bases) platform::RemoveDeadRunFolders(base, kRunFolderPrefix);
  for (const std::string& folder : WrittenFolders()) platform::RemoveDeadPartialFilesOnce(folder);
}

bool MakeFolderUnder(const std::string& base) {
  if (base.empty() || !platform::MakeFolders(base)) return false;
  std::string root = base.size() > 1 && base.back() == '/' ? base.substr(0, base.size() - 1) : base;
  // Exclusive creation: a name taken by anyone else, even a moment ago, is
  // drawn again.
  for (int tries = 0; tries < 1000; ++tries) {
    std::string name = root + (root == "/" ? "" : "/") + platform::RunFolderName(kRunFolderPrefix, RandomBelow(100000));
    if (platform::PathExists(name)) continue;
    if (platform::MakeHeldRunFolder(name)) {
      g_temp.folder = name;
      g_temp.kept = platform::KeepFolderForRemoval(name);
      return true;
    }
  }
  return false;
}

bool InsideTempFolder(const std::string& path) {
  const std::string& folder = g_temp.folder;
  if (folder.empty()) return false;
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

void DeleteTree(const std::string& folder, int depth) {
  if (depth > 256 || !platform::IsFolder(folder)) return;
  std::vector<platform::RFolderEntry> entries;
  platform::ListFolder(folder, entries);
  bool may_delete_files = InsideTempFolder(folder);
  for (const auto& e : entries) {
    std::string path = folder + "/" + e.name;
    if (e.is_folder)
      DeleteTree(path, depth + 1);
    else if (may_delete_files)
      platform::DeleteFileAt(path);
  }
  platform::RemoveEmptyFolder(folder);
}

void PumpWhileWaiting() { platform::PumpWindowEvents(); }

}  // namespace

void CreateTempFolder() {
  if (!g_temp.folder.empty()) return;
  const std::vector<std::string> bases = TempBaseCandidates();
  RemoveLeftoversOfDeadRuns(bases);
  // Names come from the game's one generator, seeded from the clock.
  RandomizeSeed();
  for (const std::string& base : bases)
    if (MakeFolderUnder(base)) return;
  ShowMessage("Failed to create temp dir. This can cause serious problems with sounds, etc.");
}

void RemoveTempFolder() {
  if (g_temp.folder.empty()) return;
  DeleteTree(g_temp.folder, 0);
  // Forgotten once removed: an end that cuts this removal short finishes it.
  platform::ForgetRemoval(g_temp.kept);
  g_temp = TempFolderState{};
}

const std::string& GetTempFolder() { return g_temp.folder; }

std::string TempFileName(const std::string& extension) {
  // Without a folder there is no such name: joining an empty folder would
  // name a file in the file-system root.
  if (g_temp.folder.empty()) return std::string();
  // Bounded: with 100000 names a free one is found long before this.
  std::string name;
  for (int tries = 0; tries < 100000; ++tries) {
    name = g_temp.folder + "/a" + std::to_string(RandomBelow(100000)) + extension;
    if (!platform::PathExists(name)) break;
  }
  return name;
}

void DeleteFolderTree(const std::string& folder) { DeleteTree(platform::NativePath(folder), 0); }

namespace {

// A program's arguments as the desktop takes them: each in UTF-8.
std::vector<std::string> DesktopArguments(const std::string& arguments) {
  std::vector<std::string> words = platform::SplitArguments(arguments);
  for (std::string& word : words) word = platform::Cp1252ToUtf8(word);
  return words;
}

}  // namespace

bool OpenDocument(const std::string& file, const std::string& parameters, const std::string& folder) {
  // URLs go to the handler in UTF-8; files by their translated path.
  std::string target = platform::Cp1252ToUtf8(file);
  if (file.find("://") == std::string::npos && file.compare(0, 7, "mailto:") != 0) target = platform::NativePath(file);
  std::string dir = folder.empty() ? std::string() : platform::NativePath(folder);
  // xdg-open takes one target and no parameters; with parameters the file is
  // started as a program when it is one.
  if (!parameters.empty() && platform::IsExecutableFile(target))
    return platform::SpawnProgram(target, DesktopArguments(parameters), dir, false, nullptr);
  return platform::OpenWithDesktop(target, dir);
}

bool RunProgram(const std::string& program, const std::string& arguments, const std::string& folder, bool wait) {
  std::string exe = program.find('\\') != std::string::npos || program.find('/') != std::string::npos
                        ? platform::NativePath(program)
                        : platform::Cp1252ToUtf8(program);
  std::string dir = folder.empty() ? std::string() : platform::NativePath(folder);
  return platform::SpawnProgram(exe, DesktopArguments(arguments), dir, wait, &PumpWhileWaiting);
}
