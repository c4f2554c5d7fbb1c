/*
 * Loads a game from the running executable's own file. OpenGameData reads the whole file and
 * probes fixed offsets for the data marker. ReadGameHeader then checks the version, reads the
 * debug flag and the settings, and skips an embedded library. LoadGameResources unscrambles the
 * resource block and runs each section reader in the order of kSections. PrepareGame runs next: it
 * extracts the included files, runs the compile steps, prepares sounds and graphics and installs
 * input handlers, reporting progress as it goes. ReadGameDataVector runs the same header path on
 * bytes in memory, collecting the first message into a string and turning any exception into a
 * failure.
 */
#include "core/run_load.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/background_main.h"
#include "core/datanew_main.h"
#include "core/font_main.h"
#include "core/object_main.h"
#include "core/option_main.h"
#include "core/path_main.h"
#include "core/room_main.h"
#include "core/run_global.h"
#include "core/runner_form.h"
#include "core/runner_load.h"
#include "core/io_main.h"
#include "core/sound_main.h"
#include "core/sound_prepare.h"
#include "core/sprite_main.h"
#include "core/support_stream.h"
#include "core/timeline_main.h"
#include "core/trigger_main.h"
#include "functions/help_main.h"
#include "platform/file_ops.h"
#include "platform/self_exe.h"
#include "script/constant_main.h"
#include "script/event_action.h"
#include "script/extension_main.h"
#include "script/script_main.h"
#include "sound/sound_directx.h"

namespace {

// Shared by the settings read and every section reader that fails.
constexpr const char* kResourceError = "Error: Error in resource data.";

// Each reader continues where the previous one stopped, so a section listed out of order would
// read another section's bytes.
struct RSection {
  int32_t progress;
  const char* text;
  bool (*read)(CStream&);
};

// The sections of the resource block, in their stored order.
const RSection kSections[] = {
    {0, "Loading extension packages", LoadExtensionPackages},
    {5, "Loading triggers", LoadTriggers},
    {6, "Loading constants", LoadConstants},
    {7, "Loading sounds", LoadSounds},
    {10, "Loading sprites", LoadSprites},
    {23, "Loading backgrounds", LoadBackgrounds},
    {30, "Loading paths", LoadPaths},
    {32, "Loading scripts", LoadScripts},
    {34, "Loading fonts", LoadFonts},
    {36, "Loading time lines", LoadTimeLines},
    {38, "Loading objects", LoadObjects},
    {40, "Loading rooms", LoadRooms},
    {43, "Loading included files", LoadIncludedFiles},
    {45, "Loading help", LoadGameInformation},
    {47, "Loading library init code", LoadLibraryInitCode},
    {49, "Loading room order", LoadRoomOrder},
};

// The executable's file name without folder and extension.
std::string TitleOf(const std::string& exe) {
  // Only '/' counts as a folder break; "/games/demo.exe" gives "demo".
  size_t slash = exe.rfind('/');
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  size_t dot = name.rfind('.');
  // dot > 0 keeps a name that starts with its only dot, such as ".game", whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Debug runs say on standard error which preparation steps this build leaves out.
void NoteSkipped(const char* what) {
  // Silent unless the data turned debug mode on.
  if (debug_mode) std::fprintf(stderr, "%s: not available in this build, skipped\n", what);
}

// Steps run in array order; the first one to return false shows its failure text and ends
// PrepareGame.
struct RPrepareStep {
  int32_t progress;
  const char* text;
  bool (*work)();
  const char* failure;
};

const RPrepareStep kCompileSteps[] = {
    {55, "Preparing extension pacakges", PrepareExtensionPackages, "Failed to prepare extension packages."},
    {60, "Preparing constants", DefineUserConstants, "Failed to define the constants."},
    {61, "Preparing triggers", CompileTriggers, "Failed to prepare triggers."},
    {62, "Compiling scripts", CompileScripts, "Failed to compile the scripts."},
    {70, "Compiling time line actions", CompileTimeLineActions, "Failed to compile the actions in the time lines."},
    {72, "Compiling object actions", CompileObjectActions, "Failed to compile the actions in the objects."},
};

}  // namespace

bool OpenGameData() {
  std::string exe = platform::SelfExePath();
  Application.title = TitleOf(exe);
  CStream s;
  // An empty path means the executable's own location was not found.
  if (exe.empty() || !platform::ReadWholeFile(exe, s.Bytes())) {
    ShowMessage("Error: Cannot read the game file.");
    return false;
  }
  // Probes kFirstMarkerOffset, then each kMarkerStep further, until the integer there is the
  // marker or the offset passes the end of the data.
  size_t offset = kFirstMarkerOffset;
  while (true) {
    if (offset > s.Size()) {
      ShowMessage("Error: Not a valid game file.");
      return false;
    }
    s.SetPosition(offset);
    if (s.ReadInteger() == kGameDataMarker) break;
    offset += kMarkerStep;
  }
  // The stream now sits just after the marker, where the header begins.
  return ReadGameHeader(s);
}

bool ReadGameHeader(CStream& s) {
  if (s.ReadInteger() != kGameDataVersion) {
    ShowMessage("Error: Wrong version number.");
    return false;
  }
  // Read before the loading window is shown, since that window is given this flag.
  debug_mode = s.ReadBoolean();
  if (!ReadGameSettings(s, Settings)) {
    ShowMessage(kResourceError);
    return false;
  }
  SetLoadProgress(1, "Reading data");
  ShowLoadingWindow(debug_mode);
  // The D3DX library the data carries is read past: drawing goes through our
  // own device layer, which needs no such file.
  s.ReadString();
  {
    int32_t n = s.ReadInteger();
    // A negative or oversized length throws EStreamError instead of skipping past the end;
    // ReadGameDataVector catches it.
    if (n < 0 || size_t(n) > s.Remaining()) throw EStreamError("Stream read error");
    s.Skip(size_t(n));
  }
  return LoadGameResources(s);
}

bool LoadGameResources(CStream& s) {
  std::unique_ptr<CStream> block = ReadScrambledStream(s);
  // Nothing reads the container past the resource block: let its bytes go
  // now so the whole file and the unscrambled copy are not held together.
  s.Clear();
  // shrink_to_fit is a non-binding request to give back the vector's capacity.
  s.Bytes().shrink_to_fit();
  CStream& r = *block;
  int32_t filler = r.ReadInteger();
  // The filler is counted in 4-byte words; with 100 bytes left, at most 25 words may be skipped.
  if (filler < 0 || size_t(filler) > r.Remaining() / 4) throw EStreamError("Stream read error");
  r.Skip(size_t(filler) * 4);
  // Read and dropped to stay in step with the data.
  r.ReadBoolean();
  game_id = r.ReadInteger();
  r.ReadBytes(game_guid, 16);
  // Stops at the first section that fails, after showing the shared message.
  for (const RSection& section : kSections) {
    SetLoadProgress(section.progress, section.text);
    if (!section.read(r)) {
      ShowMessage(kResourceError);
      return false;
    }
  }
  return true;
}

bool PrepareGraphics() {
  NoteSkipped("Preparing graphics");
  return true;
}

bool PrepareGame() {
  SetProcessPriority();
  SetLoadProgress(50, "Extracting included files");
  ExportIncludedFiles();
  for (const RPrepareStep& step : kCompileSteps) {
    SetLoadProgress(step.progress, step.text);
    // The first failing step shows its own failure text.
    if (!step.work()) {
      ShowMessage(step.failure);
      return false;
    }
  }
  SetLoadProgress(80, "Preparing sounds");
  // Without a sound device the engine has said so and plays sounds from
  // files; the load goes on.
  InitSoundEngine();
  SetMasterVolume(1.0);
  if (!PrepareAllSounds()) {
    ShowMessage("Failed to prepare the sounds.");
    return false;
  }
  SetLoadProgress(90, "Preparing graphics");
  // On a graphics failure the sound engine started above is shut down before returning.
  if (!PrepareGraphics()) {
    ShutdownSoundEngine();
    return false;
  }
  // Input handlers are installed only after every earlier step has succeeded.
  InstallInputHandlers();
  SetLoadProgress(100, "Ready");
  HideLoadingWindow();
  return true;
}

namespace {
// Points to the caller's message only while ReadGameDataVector runs.
std::string* g_collected = nullptr;
void Collect(const std::string& text) {
  // Keeps only the first message; later ones are dropped.
  if (g_collected && g_collected->empty()) *g_collected = text;
}
}  // namespace

bool ReadGameDataVector(std::vector<uint8_t> bytes, std::string& message) {
  message.clear();
  g_collected = &message;
  SetMessageSink(Collect);
  SetLoadingWindowModelOnly(true);
  // A fresh form, so nothing from an earlier load carries over.
  LoadForm = TLoadForm();
  bool ok = false;
  try {
    CStream s(std::move(bytes));
    ok = ReadGameHeader(s);
  } catch (...) {
    // Any exception, including the EStreamError thrown by the readers, ends here; a message
    // collected earlier is kept.
    Collect("Failed to load the game data. File seems corrupted.");
    ok = false;
  }
  // Both paths unhook the sink, so nothing is written to the caller's string after this returns.
  SetMessageSink(nullptr);
  g_collected = nullptr;
  return ok;
}

bool ReadGameDataBytes(const uint8_t* data, size_t size, std::string& message) {
  // data must point to at least size bytes; they are copied into the vector.
  return ReadGameDataVector(std::vector<uint8_t>(data, data + size), message);
}
