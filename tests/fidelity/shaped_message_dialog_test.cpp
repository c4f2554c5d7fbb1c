// The message dialog on a real X server: with a colour-keyed background its
// pixels of that colour let the screen behind through (an xwd screen shot
// shows it). The test starts itself again as a child with a private Xvfb as
// its display; it skips when the X programs are not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graphics/bitmap.h"
#include "platform/process/process_capture.h"
#include "platform/desktop/tool_window.h"
#include "tests/support/x11_screen.h"
#include "ui/dialog.h"
#include "ui/modal.h"
#include "windows/message_dialog.h"

namespace {

constexpr const char* kChildFlag = "RUNNER_SHAPED_MESSAGE_CHILD";
constexpr int kWidth = 120, kHeight = 80;
constexpr uint32_t kKey = 0xFFFF00FFu, kBlue = 0xFF0000FFu;

// The left third in the key colour, the rest blue.
ui::Bitmap Background() {
  ui::Bitmap bm{kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight)};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) bm.pixels[size_t(y) * kWidth + size_t(x)] = x < 40 ? kKey : kBlue;
  return bm;
}

void RunInsideXvfb() {
  TMessageForm& form = GetMessageForm();
  form.SetBackground(Background(), true, ui::Color{255, 0, 255, 255});
  form.SetSize(-1, kHeight);
  form.PrepareMessage("", "", "", "");
  const std::string dump = XChildFolder() + "/screen.xwd";
  bool shaped = false;
  platform::RChildResult shot;
  int frames = 0;
  ui::ModalHooks hooks;
  hooks.after_paint = [&](ui::Dialog& d, platform::ToolWindow& w) {
    shaped = w.IsShaped();
    // A few frames let the server map and shape the window first.
    if (++frames < 4) return;
    shot = platform::RunAndCapture({FindProgram("xwd"), "-root", "-silent", "-out", dump}, {}, {}, ".", 30000);
    d.EndModal(0);
  };
  form.Run(&hooks);
  if (!shaped) GTEST_SKIP() << "the X server has no shaped windows";
  ASSERT_EQ(shot.exit_status, 0) << shot.err;
  TBitmap32 screen;
  std::string why;
  ASSERT_TRUE(ReadXwd(dump, screen, why)) << why;
  const int left = (640 - kWidth) / 2, top = (480 - kHeight) / 2;
  EXPECT_EQ(screen.Pixel(left + 80, top + 40) & 0xFFFFFFu, 0x0000FFu) << "the blue part shows";
  EXPECT_NE(screen.Pixel(left + 20, top + 40) & 0xFFFFFFu, 0xFF00FFu) << "the key colour is a hole";
}

}  // namespace

TEST(ShapedMessageDialog, KeyColourOfTheBackgroundLetsTheScreenThrough) {
  if (std::getenv(kChildFlag) != nullptr) {
    RunInsideXvfb();
    return;
  }
  ExpectPassInsideXvfb("ShapedMessageDialog.KeyColourOfTheBackgroundLetsTheScreenThrough", kChildFlag,
                       std::string(TEST_BUILD_DIR) + "/shaped_message");
}
