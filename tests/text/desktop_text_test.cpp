// The game's text is Windows-1252 and the desktop's is UTF-8: at each border
// between them the text is converted, both ways. Each border is checked
// from the desktop's side, through SDL as the desktop reads and writes it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/clipboard.h"
#include "platform/desktop/message_box.h"
#include "platform/desktop/sdl_window.h"
#include "platform/desktop/tool_window.h"
#include "platform/desktop/video_start.h"
#include "platform/files/path_translate.h"
#include "tests/support/fixtures/sdl_events.h"
#include "ui/input_box.h"
#include "windows/message_dialog.h"

namespace {

namespace fs = std::filesystem;

// "Café € œ" in the game's code page and as the desktop shows it.
constexpr const char* kGameText = "Caf\xE9 \x80 \x9C";
constexpr const char* kDesktopText = "Caf\xC3\xA9 \xE2\x82\xAC \xC5\x93";
// "Naïve ✓" from the desktop: the check mark has no place in the code page.
constexpr const char* kDesktopTyped = "Na\xC3\xAFve \xE2\x9C\x93";
constexpr const char* kGameTyped = "Na\xEFve ?";

std::string SdlTitle(uint32_t sdl_window_id) {
  SDL_Window* w = SDL_GetWindowFromID(sdl_window_id);
  return w != nullptr ? SDL_GetWindowTitle(w) : "(no window)";
}

class DesktopText : public ::testing::Test {
 protected:
  void SetUp() override { uitest::StartVideo(); }
};

// Each border: what the desktop sees of the game's text, and what the game
// sees of the desktop's (nullptr where the game never reads that border).
TEST_F(DesktopText, EveryBorderGivesTheDesktopUtf8AndTheGameWindows1252) {
  static platform::WindowHandle game_window = platform::WindowCreate("", 64, 48);
  ASSERT_NE(game_window, nullptr) << platform::WindowLastError();
  const uint32_t game_window_id = uint32_t(platform::WindowNativeId(game_window));
  std::unique_ptr<platform::ToolWindow> dialog;
  struct Border {
    const char* what;
    std::function<std::string(const std::string& game)> to_desktop;
    std::function<std::string(const std::string& desktop)> from_desktop;
  } borders[] = {
      {"game window caption",
       [&](const std::string& game) {
         platform::WindowSetCaption(game_window, game);
         return SdlTitle(game_window_id);
       },
       [&](const std::string& desktop) {
         SDL_SetWindowTitle(SDL_GetWindowFromID(game_window_id), desktop.c_str());
         return platform::WindowGetCaption(game_window);
       }},
      {"dialog caption",
       [&](const std::string& game) {
         platform::ToolWindowSpec spec;
         spec.caption = game;
         dialog = platform::ToolWindow::Open(spec);
         return dialog ? SdlTitle(dialog->Id()) : "(no dialog)";
       },
       nullptr},
      {"clipboard",
       [](const std::string& game) {
         ClipboardSetText(game);
         char* text = SDL_GetClipboardText();
         std::string desktop = text;
         SDL_free(text);
         return desktop;
       },
       [](const std::string& desktop) {
         SDL_SetClipboardText(desktop.c_str());
         return ClipboardGetText();
       }},
      {"text typed into get_string's box",
       nullptr,
       [](const std::string& desktop) {
         uitest::PushText(desktop);
         uitest::PushKey(SDLK_RETURN);
         return AskValue("Name?", "");
       }},
      {"text typed into the debugger's input box",
       nullptr,
       [](const std::string& desktop) {
         uitest::PushText(desktop);
         uitest::PushKey(SDLK_RETURN);
         std::string text;
         ui::InputQuery("Caption", "Prompt", text);
         return text;
       }},
      {"message on standard error",
       [](const std::string& game) {
         testing::internal::CaptureStderr();
         platform::WriteMessageToStandardError(game, game);
         return testing::internal::GetCapturedStderr();
       },
       nullptr},
  };
  for (const Border& b : borders) {
    SCOPED_TRACE(b.what);
    std::string want_desktop = kDesktopText;
    if (std::string(b.what) == "message on standard error") want_desktop = want_desktop + ": " + kDesktopText + "\n";
    if (b.to_desktop) EXPECT_EQ(b.to_desktop(kGameText), want_desktop);
    if (b.from_desktop) EXPECT_EQ(b.from_desktop(kDesktopTyped), kGameTyped);
  }
  // The game window stays, as the graphics tests' window does: destroying
  // the last OpenGL window unloads the driver's libraries, whose own
  // allocations the leak checker then cannot tell apart from the program's.
}

// The disk's names are UTF-8, a game's are Windows-1252. Names the code page
// cannot hold (malformed UTF-8 from an older encoding, a CJK character) keep
// their bytes, so every entry of a folder stays reachable by the name the
// game is given for it.
class GameFileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("game_file_names_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Soci\xC3\xA9t\xC3\xA9");
    for (const char* name : {"caf\xC3\xA9.txt", "lat\xE9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "Plain.txt"})
      std::ofstream(dir_ / name) << name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Disk(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(GameFileNames, GameNamesLeadToDiskNamesAndBack) {
  const std::string in = dir_.string();
  struct Case {
    const char* what;
    std::string game, disk;
  } cases[] = {
      {"a name in the code page", in + "/caf\xE9.txt", Disk("caf\xC3\xA9.txt")},
      {"case of accented letters", in + "\\CAF\xC9.TXT", Disk("caf\xC3\xA9.txt")},
      {"ASCII case", in + "\\plain.TXT", Disk("Plain.txt")},
      {"a folder by another case, a new file", in + "\\soci\xC9t\xC9\\new \xE9.txt",
       Disk("Soci\xC3\xA9t\xC3\xA9/new \xC3\xA9.txt")},
      {"a new name whose bytes look like UTF-8", in + "/\xC3\xA9.txt", Disk("\xC3\x83\xC2\xA9.txt")},
      {"an older single-byte name", in + "/lat\xE9.txt", Disk("lat\xE9.txt")},
      {"a name outside the code page", in + "/\xE6\x97\xA5\xE6\x9C\xAC.txt", Disk("\xE6\x97\xA5\xE6\x9C\xAC.txt")},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::NativePath(c.game), c.disk) << c.what;

  EXPECT_EQ(platform::GameFileName("/x/Soci\xC3\xA9t\xC3\xA9/caf\xC3\xA9.txt"), "/x/Soci\xE9t\xE9/caf\xE9.txt");
  EXPECT_EQ(platform::GameFileName("/x/lat\xE9/\xE6\x97\xA5.txt"), "/x/lat\xE9/\xE6\x97\xA5.txt");
  // Every entry is reached again by the name the game is given for it.
  const std::string game_folder = platform::GameFileName(in);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string disk = entry.path().filename().string();
    EXPECT_EQ(platform::NativePath(game_folder + "\\" + platform::GameFileName(disk)), Disk(disk)) << disk;
  }
}

}  // namespace
