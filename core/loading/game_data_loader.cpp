#include "core/loading/game_data_loader.h"
#include "core/loading/read_once_input.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/resources/background_table.h"
#include "core/resources/included_files.h"
#include "core/resources/font_table.h"
#include "core/resources/object_table.h"
#include "core/loading/game_settings.h"
#include "core/resources/path_table.h"
#include "core/resources/room_table.h"
#include "core/loop/run_state.h"
#include "core/loading/application.h"
#include "core/loading/loading_progress.h"
#include "core/loop/input_state.h"
#include "core/resources/sound_table.h"
#include "core/resources/sound_prepare.h"
#include "core/resources/sprite_table.h"
#include "base/stream.h"
#include "core/resources/timeline_table.h"
#include "core/resources/trigger_table.h"
#include "core/loop/game_information_window.h"
#include "graphics/draw_device.h"
#include "platform/desktop/display_modes.h"
#include "core/loop/game_window.h"
#include "platform/files/file_ops.h"
#include "platform/desktop/message_box.h"
#include "platform/files/self_exe.h"
#include "script/user_constants.h"
#include "core/events/action_executor.h"
#include "core/resources/extension_table.h"
#include "script/script_table.h"
#include "sound/sound_engine.h"

static bool ReadGameHeader(CStream& s);
static bool LoadGameResources(CStream& s);

namespace {

constexpr const char* kResourceError = "Error: Error in resource data.";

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
  size_t slash = exe.rfind('/');
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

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

// Reads up to n bytes at offset; the count read (short only at the end of
// the file), -1 on failure.
long ReadAt(platform::FileHandle& file, int64_t offset, uint8_t* out, size_t n) {
  if (!file.Seek(offset)) return -1;
  size_t done = 0;
  while (done < n) {
    const long r = file.Read(out + done, n - done);
    if (r < 0) return -1;
    if (r == 0) break;
    done += size_t(r);
  }
  return long(done);
}

}  // namespace

bool OpenGameData() {
  std::string exe = platform::SelfExePath();
  g_application.title = TitleOf(exe);
  platform::SetDefaultMessageTitle(g_application.title);
  // The runner's own bytes are never needed: only the marker candidates are
  // read up to the marker, and then the game data after it.
  platform::FileHandle file;
  int64_t size = 0;
  if (exe.empty() || !file.Open(exe, platform::FileHandle::Access::Read, false, false, false) || !file.Size(size)) {
    ShowMessage("Error: Cannot read the game file.");
    return false;
  }
  int64_t offset = kFirstMarkerOffset;
  CStream word(std::vector<uint8_t>(4));
  while (true) {
    if (offset > size) {
      ShowMessage("Error: Not a valid game file.");
      return false;
    }
    const long got = ReadAt(file, offset, word.Bytes().data(), 4);
    if (got < 0) {
      ShowMessage("Error: Cannot read the game file.");
      return false;
    }
    // A candidate cut short by the end of the file stops the search; reading
    // the marker from the stream below reports it.
    if (got < 4) break;
    word.SetPosition(0);
    if (word.ReadInteger() == kGameDataMarker) break;
    offset += kMarkerStep;
  }
  CStream s;
  s.Bytes().resize(size_t(size - offset));
  const long got = ReadAt(file, offset, s.Bytes().data(), s.Bytes().size());
  if (got < 0) {
    ShowMessage("Error: Cannot read the game file.");
    return false;
  }
  s.Bytes().resize(size_t(got));
  s.ReadInteger();
  return ReadGameHeader(s);
}

// The stream positioned just after the marker.
static bool ReadGameHeader(CStream& s) {
  if (s.ReadInteger() != kGameDataVersion) {
    ShowMessage("Error: Wrong version number.");
    return false;
  }
  g_run.debug_mode = s.ReadBoolean();
  if (!ReadGameSettings(s, g_settings)) {
    ShowMessage(kResourceError);
    return false;
  }
  SetLoadProgress(1, "Reading data");
  ShowLoadingWindow(g_run.debug_mode);
  // The D3DX library the data carries is read past: drawing goes through our
  // own device layer, which needs no such file.
  s.ReadString();
  {
    int32_t n = s.ReadInteger();
    if (n < 0 || size_t(n) > s.Remaining()) throw EStreamError("Stream read error");
    s.Skip(size_t(n));
  }
  return LoadGameResources(s);
}

static bool LoadGameResources(CStream& s) {
  // Nothing reads the container past the resource block: its storage becomes
  // the block's, so the file and an unscrambled copy are not held together.
  std::unique_ptr<CStream> block = TakeScrambledStream(s);
  CStream& r = *block;
  BeginReadOnceInput(r);
  struct REnd {
    ~REnd() { EndReadOnceInput(); }
  } end_read_once;
  int32_t filler = r.ReadInteger();
  if (filler < 0 || size_t(filler) > r.Remaining() / 4) throw EStreamError("Stream read error");
  r.Skip(size_t(filler) * 4);
  r.ReadBoolean();
  g_run.game_id = r.ReadInteger();
  r.ReadBytes(g_run.game_guid, 16);
  for (const RSection& section : kSections) {
    SetLoadProgress(section.progress, section.text);
    if (!section.read(r)) {
      ShowMessage(kResourceError);
      return false;
    }
  }
  return true;
}

namespace {

int32_t WantedDepth(int32_t code) { return code == 1 ? 16 : code == 2 ? 32 : 0; }

void WantedResolution(int32_t code, int32_t& width, int32_t& height) {
  static const int32_t kSizes[6][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  width = height = 0;
  if (code >= 1 && code <= 6) {
    width = kSizes[code - 1][0];
    height = kSizes[code - 1][1];
  }
}

int32_t WantedFrequency(int32_t code) {
  static const int32_t kRates[5] = {60, 70, 85, 100, 120};
  return code >= 1 && code <= 5 ? kRates[code - 1] : 0;
}

// The display mode the settings ask for; false when the player refuses the
// colour-depth switch the desktop needs.
bool PrepareDisplayMode() {
  const GameSettings& g = g_settings;
  int32_t depth = 0, width = 0, height = 0, frequency = 0;
  if (g.set_resolution) {
    depth = WantedDepth(g.color_depth);
    WantedResolution(g.resolution, width, height);
    frequency = WantedFrequency(g.frequency);
  }
  bool change = depth != 0 || width != 0 || frequency != 0;
  const int32_t current = GetDisplayColorDepth();
  if (depth == 0 && current != 16 && current != 32) {
    if (!platform::AskYesNo(g_application.title,
                            "This application requires 16-bit or 32-bit color mode. Should I switch to a valid color "
                            "mode?"))
      return false;
    depth = 16;
    change = true;
  }
  // Only the wanted values change; a mode the display lacks leaves it as it is.
  if (change) SetDisplayMode(width, height, frequency, depth);
  return true;
}

}  // namespace

bool PrepareGraphics(platform::WindowHandle window) {
  if (!PrepareDisplayMode()) return false;
  const GameSettings& g = g_settings;
  AttachWindow(window);
  SetRegionSize(8, 8, true);
  SetRegionScale(g.scaling / 100.0, true);
  SetWindowSizeable(g.sizeable);
  SetWindowStayOnTop(g.stay_on_top);
  SetWindowColor(g.window_color);
  SetWindowShowBorder(!g.no_border);
  SetWindowShowIcons(!g.no_border_buttons);
  SetWindowFullscreen(g.full_screen);
  // The device layer shows its own message when it cannot be made.
  if (!CreateDevice(GetWindowHandle(), 640, 480, g.vsync)) return false;
  SetTextureInterpolation(g.interpolate);
  MakeAllBackgroundTextures();
  MakeAllSpriteTextures();
  MakeAllFontTextures();
  BeginFrame();
  return true;
}

bool PrepareGame(platform::WindowHandle window) {
  SetProcessPriority();
  ApplyScreenSaverSetting();
  SetLoadProgress(50, "Extracting included files");
  ExportIncludedFiles();
  for (const RPrepareStep& step : kCompileSteps) {
    SetLoadProgress(step.progress, step.text);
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
  if (!PrepareGraphics(window)) {
    ShutdownSoundEngine();
    return false;
  }
  InstallInputHandlers();
  SetLoadProgress(100, "Ready");
  HideLoadingWindow();
  return true;
}

namespace {
std::string* g_collected = nullptr;
void Collect(const std::string& text) {
  if (g_collected && g_collected->empty()) *g_collected = text;
}
}  // namespace

bool ReadGameDataVector(std::vector<uint8_t> bytes, std::string& message) {
  message.clear();
  g_collected = &message;
  SetMessageSink(Collect);
  SetLoadingWindowModelOnly(true);
  g_load_form = TLoadForm();
  bool ok = false;
  try {
    CStream s(std::move(bytes));
    ok = ReadGameHeader(s);
  } catch (...) {
    Collect("Failed to load the game data. File seems corrupted.");
    ok = false;
  }
  SetMessageSink(nullptr);
  g_collected = nullptr;
  return ok;
}

bool ReadGameDataBytes(const uint8_t* data, size_t size, std::string& message) {
  return ReadGameDataVector(std::vector<uint8_t>(data, data + size), message);
}
