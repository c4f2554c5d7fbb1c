/*
 * Builds a fixed table of ten label rows once, then FormShow restyles and refills it for each
 * showing and marks an optional new row. While a new row exists, typed keys edit typed_ and its
 * name label shows typed_ followed by a "|" caret. ShowHighscoreWindow runs the shared instance
 * modally and returns typed_.
 */
#include "windows/highscore_window.h"

#include "ui/dialog.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/modal.h"

namespace {

constexpr int kRowTop = 48;
// Row n starts at 48 + 32 * (n - 1), so row 10 starts at 336 and ends at 361, above the close
// label at 376.
constexpr int kRowStep = 32;
constexpr int kRowHeight = 25;

ui::Label* AddRowLabel(ui::Dialog& form, const std::string& name, int left, int top, int width, ui::Align align) {
  auto label = std::make_unique<ui::Label>(name);
  label->rect = {left, top, width, kRowHeight};
  label->align = align;
  label->center_vertically = true;
  label->show_accel = false;
  return form.Add(std::move(label));
}

ui::FontSpec TableFont(const RHighscoreWindowLook& look) {
  ui::FontSpec font = ui::FontSpec::FromPoints(look.font_name, look.font_size);
  // The style bits combine, so a font_style of 5 gives bold and underlined text.
  font.bold = (look.font_style & 1) != 0;
  font.italic = (look.font_style & 2) != 0;
  font.underline = (look.font_style & 4) != 0;
  font.strikeout = (look.font_style & 8) != 0;
  return font;
}

}  // namespace

THighscoreForm::THighscoreForm() : form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& form = *form_;
  form.client_width = 360;
  form.client_height = 400;
  form.stay_on_top = true;
  auto image = std::make_unique<ui::Image>("BackImage");
  image->rect = {0, 0, 360, 400};
  image->stretch = true;
  BackImage = form.Add(std::move(image));
  for (int n = 1; n <= kHighscoreRows; ++n) {
    const int top = kRowTop + kRowStep * (n - 1);
    const std::string number = std::to_string(n);
    // Rank labels show a fixed "1." to "10."; only names and scores change between showings.
    Rank[n - 1] = AddRowLabel(form, "Rank" + number, 8, top, 33, ui::Align::Right);
    Rank[n - 1]->text = number + ".";
    Name[n - 1] = AddRowLabel(form, "Name" + number, 48, top, 209, ui::Align::Left);
    Score[n - 1] = AddRowLabel(form, "Score" + number, 264, top, 73, ui::Align::Right);
  }
  auto close = std::make_unique<ui::Label>("CloseLabel");
  close->rect = {112, 376, 240, 16};
  close->show_accel = false;
  CloseLabel = form.Add(std::move(close));
  form.on_key_press = [this](unsigned char ch) { return FormKeyPress(ch); };
}

THighscoreForm::~THighscoreForm() = default;

void THighscoreForm::FormShow(const RHighscoreWindowLook& look,
                              const std::array<RHighscoreRow, kHighscoreRows>& rows, int new_place) {
  ui::Dialog& form = *form_;
  form.back_color = ui::Color::FromBgr(static_cast<uint32_t>(look.back_color));
  form.bordered = look.border;
  form.caption = look.caption;
  // The picture is hidden when the look has none.
  BackImage->visible = look.background != nullptr;
  BackImage->picture = look.background;
  const ui::Color other = ui::Color::FromBgr(static_cast<uint32_t>(look.other_color));
  CloseLabel->text = look.close_text;
  CloseLabel->text_color = other;
  const ui::FontSpec font = TableFont(look);
  for (int i = 0; i < kHighscoreRows; ++i) {
    for (ui::Label* label : {Rank[i], Name[i], Score[i]}) {
      label->text_color = other;
      label->font = font;
    }
    Score[i]->text = std::to_string(rows[i].score);
    Name[i]->text = rows[i].name;
  }
  // Places outside 1 to 10 become -1, meaning no new row.
  new_place_ = new_place >= 1 && new_place <= kHighscoreRows ? new_place : -1;
  // The form is reused, so the name typed in an earlier showing is cleared.
  typed_.clear();
  if (new_place_ >= 1) {
    const ui::Color fresh = ui::Color::FromBgr(static_cast<uint32_t>(look.new_color));
    for (ui::Label* label : {Rank[new_place_ - 1], Name[new_place_ - 1], Score[new_place_ - 1]})
      label->text_color = fresh;
    // The new row's name is replaced by the empty typed name and its caret.
    ShowTypedName();
  }
}

// Needs new_place_ from 1 to 10.
void THighscoreForm::ShowTypedName() { Name[new_place_ - 1]->text = typed_ + "|"; }

bool THighscoreForm::FormKeyPress(unsigned char ch) {
  // Escape and Enter both end with OK, and the typed name is kept either way.
  if (ch == ui::vk::kEscape || ch == ui::vk::kReturn) {
    form_->EndModal(ui::kMrOk);
    return true;
  }
  // Without a new row every other key is swallowed.
  if (new_place_ < 1) return true;
  if (ch == ui::vk::kBack) {
    if (!typed_.empty()) typed_.pop_back();
  } else if (ch >= 32) {
    typed_ += static_cast<char>(ch);
  } else {
    // Other control characters are taken without changing the name.
    return true;
  }
  ShowTypedName();
  return true;
}

THighscoreForm& GetHighscoreForm() {
  static THighscoreForm form;
  return form;
}

std::string ShowHighscoreWindow(const RHighscoreWindowLook& look,
                                const std::array<RHighscoreRow, kHighscoreRows>& rows, int new_place) {
  THighscoreForm& form = GetHighscoreForm();
  form.FormShow(look, rows, new_place);
  ui::RunModal(form.ScoreForm());
  // The modal result is ignored; the typed name is returned however the window closed.
  return form.TypedName();
}
