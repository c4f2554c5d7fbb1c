/*
 * Builds the colour dialog's widgets in code and keeps chosen_, a Windows colour, in step with
 * them. Picking in the basic grid sets chosen_ and rewrites the three boxes through ShowAmounts.
 * Editing any box rebuilds chosen_ from all three. filling_ is raised while the code itself writes
 * the grid or the boxes, so those writes do not loop back through GridSelect or AmountChange.
 */
#include "windows/color_dialog.h"

#include <algorithm>
#include <string>

#include "ui/button.h"
#include "ui/color_grid.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/modal.h"

namespace {

constexpr int kGridColumns = 8;

// Red goes in the low byte and blue in the high byte: Bgr(255, 128, 0) is 0x0080FF.
int32_t Bgr(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Eight hues in five shades, then a row of greys from black to white.
std::vector<int32_t> BasicPalette() {
  static const int hues[kGridColumns][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                            {0, 255, 255}, {0, 0, 255},   {128, 0, 255}, {255, 0, 255}};
  // Each shade mixes the hue with white (above 0) or black (below 0).
  static const int shades[] = {160, 80, 0, -64, -128};
  std::vector<int32_t> out;
  // Five shades of eight hues plus eight greys give 48 cells, the six rows of eight the grid is
  // sized for.
  for (int shade : shades) {
    for (const auto& hue : hues) {
      int rgb[3];
      // For red (255, 0, 0), shade 160 gives (255, 160, 160) and shade -64 gives (191, 0, 0).
      for (int c = 0; c < 3; ++c)
        rgb[c] = shade >= 0 ? hue[c] + (255 - hue[c]) * shade / 255 : hue[c] * (255 + shade) / 255;
      out.push_back(Bgr(rgb[0], rgb[1], rgb[2]));
    }
  }
  // Greys step by sevenths of full: 0, 36, 72, 109 and so on up to 255.
  for (int i = 0; i < kGridColumns; ++i) out.push_back(Bgr(255 * i / 7, 255 * i / 7, 255 * i / 7));
  return out;
}

// A colour amount from a box: its digits, at most 255; 0 when it holds none.
int Amount(const std::string& text) {
  int value = 0;
  for (char c : text) {
    // Reading stops at the first non-digit, so "12a" gives 12 and "-5" gives 0; the clamp at each
    // step turns "999" into 255.
    if (c < '0' || c > '9') break;
    value = std::min(255, value * 10 + (c - '0'));
  }
  return value;
}

template <class W>
W* Place(ui::Dialog& form, std::unique_ptr<W> widget, ui::Rect rect) {
  // Sets the place before the dialog takes ownership; the returned pointer is what the form's
  // members keep.
  widget->rect = rect;
  return form.Add(std::move(widget));
}

ui::Label* AddLabel(ui::Dialog& form, const char* name, const char* text, ui::Rect rect) {
  auto label = std::make_unique<ui::Label>(name);
  label->text = text;
  return Place(form, std::move(label), rect);
}

}  // namespace

TColorForm::TColorForm(int32_t preset) : form_(std::make_unique<ui::Dialog>()), chosen_(preset) {
  ui::Dialog& form = *form_;
  form.caption = "Color";
  form.client_width = 250;
  form.client_height = 236;
  const std::vector<int32_t> basic = BasicPalette();

  AddLabel(form, "BasicLabel", "&Basic colors:", {8, 6, 160, 14});
  auto grid = std::make_unique<ui::ColorGrid>("BasicColors");
  grid->columns = kGridColumns;
  for (int32_t c : basic) grid->cells.push_back(ui::Color::FromBgr(static_cast<uint32_t>(c)));
  BasicColors = Place(form, std::move(grid), {8, 22, kGridColumns * ui::ColorGrid::kCell, 6 * ui::ColorGrid::kCell});
  BasicColors->on_select = [this] { GridSelect(); };

  auto sample = std::make_unique<ui::Label>("Sample");
  // Opaque, so its back_color fills the square as the sample.
  sample->transparent = false;
  Sample = Place(form, std::move(sample), {180, 22, 62, 62});

  const char* names[] = {"RedEdit", "GreenEdit", "BlueEdit"};
  const char* captions[] = {"&Red:", "&Green:", "Bl&ue:"};
  ui::EditBox** edits[] = {&RedEdit, &GreenEdit, &BlueEdit};
  for (int i = 0; i < 3; ++i) {
    AddLabel(form, "", captions[i], {8 + 80 * i, 153, 40, 14});
    auto edit = std::make_unique<ui::EditBox>(names[i]);
    edit->max_length = 3;
    *edits[i] = Place(form, std::move(edit), {46 + 80 * i, 150, 34, 21});
    (*edits[i])->on_change = [this] { AmountChange(); };
  }

  auto ok = std::make_unique<ui::Button>("OkBtn");
  ok->caption = "OK";
  ok->is_default = true;
  ok->modal_result = ui::kMrOk;
  OkBtn = Place(form, std::move(ok), {86, 200, 75, 25});
  auto cancel = std::make_unique<ui::Button>("CancelBtn");
  cancel->caption = "Cancel";
  cancel->is_cancel = true;
  cancel->modal_result = ui::kMrCancel;
  CancelBtn = Place(form, std::move(cancel), {167, 200, 75, 25});

  const auto match = std::find(basic.begin(), basic.end(), preset);
  // filling_ makes GridSelect ignore any notice from this selection, and ShowAmounts then fills
  // the boxes from the preset itself; a preset matching no basic colour leaves nothing selected.
  filling_ = true;
  BasicColors->SetSelected(match == basic.end() ? -1 : static_cast<int>(match - basic.begin()));
  filling_ = false;
  ShowAmounts();
  form.SetFocus(BasicColors);
}

TColorForm::~TColorForm() = default;

void TColorForm::ShowAmounts() {
  const uint32_t c = static_cast<uint32_t>(chosen_);
  // Without filling_, setting RedEdit would run AmountChange while the other boxes still hold the
  // old amounts, mixing the new red with the old green and blue.
  filling_ = true;
  RedEdit->SetText(std::to_string(c & 0xFF));
  GreenEdit->SetText(std::to_string((c >> 8) & 0xFF));
  BlueEdit->SetText(std::to_string((c >> 16) & 0xFF));
  filling_ = false;
  Sample->back_color = ui::Color::FromBgr(c);
}

void TColorForm::GridSelect() {
  // A cleared selection leaves chosen_ unchanged.
  if (filling_ || BasicColors->Selected() < 0) return;
  const ui::Color c = BasicColors->cells[BasicColors->Selected()];
  chosen_ = Bgr(c.r, c.g, c.b);
  ShowAmounts();
}

void TColorForm::AmountChange() {
  if (filling_) return;
  // Only the sample follows the new colour; the grid keeps its selection even when the colour no
  // longer matches it.
  chosen_ = Bgr(Amount(RedEdit->Text()), Amount(GreenEdit->Text()), Amount(BlueEdit->Text()));
  Sample->back_color = ui::Color::FromBgr(static_cast<uint32_t>(chosen_));
}

int32_t ShowColorDialog(int32_t preset) {
  TColorForm form(preset);
  // Any result other than OK yields -1.
  return ui::RunModal(form.ColorForm()).result == ui::kMrOk ? form.Chosen() : -1;
}
