// Showing the highscore table in its window, with a qualifying score
// entered and named by the player.
#include <array>

#include "core/resources/background.h"
#include "core/resources/background_table.h"
#include "highscores/table.h"
#include "graphics/bitmap.h"
#include "platform/desktop/message_box.h"
#include "ui/modal.h"
#include "ui/widget.h"
#include "windows/highscore_window.h"

namespace {

// An opaque copy of the background's picture, or null when the index names
// no background or it has no picture.
std::shared_ptr<ui::Bitmap> BackgroundPicture(int32_t index) {
  const CBackground* background = GetBackground(index);
  if (!background || !background->image || background->image->Empty()) return nullptr;
  const TBitmap32& image = *background->image;
  auto picture = std::make_shared<ui::Bitmap>();
  picture->width = image.Width();
  picture->height = image.Height();
  picture->pixels.resize(size_t(image.Width()) * size_t(image.Height()));
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      picture->pixels[size_t(y) * size_t(image.Width()) + size_t(x)] = image.Pixel(x, y) | 0xFF000000u;
  return picture;
}

RHighscoreWindowLook WindowLook(const RHighscoreLook& look) {
  RHighscoreWindowLook out;
  out.background = BackgroundPicture(look.background);
  out.border = look.border;
  out.back_color = look.back_color;
  out.new_color = look.new_color;
  out.other_color = look.other_color;
  out.font_name = look.font_name;
  out.font_size = look.font_size;
  out.font_style = look.font_style;
  out.caption = look.caption;
  out.close_text = look.close_text;
  return out;
}

// The entry's line for a run nobody can type in: the window's caption, the
// place and the name taken, in brackets as an input box gives its answer.
void WriteEntryLine(int32_t place, int32_t score, const std::string& name) {
  const std::string caption = HighscoreLook().caption;
  if (place < 1)
    return platform::WriteMessageToStandardError("", caption + ": " + std::to_string(score) + " reaches no place");
  platform::WriteMessageToStandardError(
      "", caption + ": place " + std::to_string(place) + " with " + std::to_string(score) + ", your name [" + name + "]");
}

}  // namespace

void ShowHighscore(int32_t score) {
  const int32_t place = AddHighscore("", score);
  if (platform::MessagesOnStandardError() || !ui::DialogWindowsAvailable()) {
    WriteEntryLine(place, score, kHighscoreDefaultName);
    if (place >= 1) WriteHighscoreEntry(place, kHighscoreDefaultName, HighscoreValue(place));
    return;
  }
  std::array<RHighscoreRow, kHighscoreRows> rows;
  for (int32_t rank = 1; rank <= kHighscoreRanks; ++rank) {
    RHighscoreEntry entry = ReadHighscoreEntry(rank);
    rows[rank - 1] = {std::move(entry.name), entry.score};
  }
  const std::string name = ShowHighscoreWindow(WindowLook(HighscoreLook()), rows, place);
  // A window nobody sat in front of (the offscreen driver) says what it took.
  if (ui::UnattendedDisplay()) WriteEntryLine(place, score, name);
  if (place >= 1) WriteHighscoreEntry(place, name, HighscoreValue(place));
}
