// The colour dialog: a grid of basic colours, the red, green and blue
// amounts as numbers, and a sample of the colour they make.
#pragma once

#include <cstdint>
#include <memory>

namespace ui {
class Dialog;
class Button;
class ColorGrid;
class EditBox;
class Label;
}  // namespace ui

// The dialog's model for one showing. Colours are Windows colours
// (0x00BBGGRR).
class TColorForm {
 public:
  // Preset with a colour: its amounts fill the boxes and a basic colour
  // equal to it is selected.
  explicit TColorForm(int32_t preset);
  ~TColorForm();
  TColorForm(const TColorForm&) = delete;
  TColorForm& operator=(const TColorForm&) = delete;

  ui::Dialog& ColorForm() { return *form_; }
  ui::ColorGrid* BasicColors = nullptr;
  ui::EditBox* RedEdit = nullptr;
  ui::EditBox* GreenEdit = nullptr;
  ui::EditBox* BlueEdit = nullptr;
  ui::Label* Sample = nullptr;
  ui::Button* OkBtn = nullptr;
  ui::Button* CancelBtn = nullptr;

  // The colour chosen so far: the preset until the player changes it.
  int32_t Chosen() const { return chosen_; }

 private:
  void GridSelect();
  void AmountChange();
  void ShowAmounts();
  std::unique_ptr<ui::Dialog> form_;
  int32_t chosen_ = 0;
  bool filling_ = false;  // the boxes are being set from the colour
};

// Shows the dialog modally; the chosen colour, -1 when cancelled.
int32_t ShowColorDialog(int32_t preset);
