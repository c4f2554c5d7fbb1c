// The highscore window: ten rows of rank, name and score over an optional
// background picture, and a player who has just entered the table typing a
// name into the new row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Dialog;
class Image;
class Label;
struct Bitmap;
}  // namespace ui

constexpr int kHighscoreRows = 10;

struct RHighscoreRow {
  std::string name;
  int32_t score = 0;
};

// How one showing looks. Colours are Windows colours (0x00BBGGRR); the font
// size is in points, the style bits 1 bold, 2 italic, 4 underline,
// 8 strikeout.
struct RHighscoreWindowLook {
  std::shared_ptr<ui::Bitmap> background;  // null: no picture
  bool border = true;
  int32_t back_color = 15793151;
  int32_t new_color = 255;
  int32_t other_color = 0;
  std::string font_name = "Times New Roman";
  int32_t font_size = 12;
  int32_t font_style = 0;
  std::string caption = "Top Ten Players";
  std::string close_text = "press <Escape> to close";
};

// The window's model, made once and reused for every showing.
class THighscoreForm {
 public:
  THighscoreForm();
  ~THighscoreForm();
  THighscoreForm(const THighscoreForm&) = delete;
  THighscoreForm& operator=(const THighscoreForm&) = delete;

  ui::Dialog& ScoreForm() { return *form_; }
  ui::Image* BackImage = nullptr;
  std::array<ui::Label*, kHighscoreRows> Rank{};
  std::array<ui::Label*, kHighscoreRows> Name{};
  std::array<ui::Label*, kHighscoreRows> Score{};
  ui::Label* CloseLabel = nullptr;

  // Fills the window for a showing: the look, the rows, and the new row
  // (1..10, below 1 for none) in the new-entry colour with an empty name
  // and a caret.
  void FormShow(const RHighscoreWindowLook& look, const std::array<RHighscoreRow, kHighscoreRows>& rows,
                int new_place);
  // Escape or Enter closes; while a new row exists Backspace removes the
  // last typed character and characters from 32 up are appended.
  bool FormKeyPress(unsigned char ch);
  const std::string& TypedName() const { return typed_; }

 private:
  void ShowTypedName();
  std::unique_ptr<ui::Dialog> form_;
  int new_place_ = -1;
  std::string typed_;
};

// The one highscore window of the process, made on first use.
THighscoreForm& GetHighscoreForm();

// Shows the window modally and returns the name typed into the new row
// (empty without one, or when nothing was typed).
std::string ShowHighscoreWindow(const RHighscoreWindowLook& look,
                                const std::array<RHighscoreRow, kHighscoreRows>& rows, int new_place);
