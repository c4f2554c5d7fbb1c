/*
 * Wraps a dialog holding one rich-text view that covers the whole client area. ApplySettings maps
 * the game's settings onto the dialog and places it through PlaceHelpWindow, SetClientSize keeps
 * the view and the client area the same size, and GetHelpForm hands out one shared instance.
 */
#include "windows/game_information_window.h"

#include <algorithm>

#include "ui/dialog.h"
#include "ui/rich_text_view.h"

namespace {

// What the border and title bar take of the outer size.
constexpr int32_t kFrameWidth = 8, kFrameHeight = 32;
constexpr int kEscape = ui::vk::kEscape;

}  // namespace

static RHelpPlacement PlaceHelpWindow(const RHelpSettings& s, int32_t screen_width, int32_t screen_height) {
  RHelpPlacement p{s.left, s.top, s.width, s.height};
  // The size is clamped before centring, so centring uses the clamped size: 600x400 on a 1024x768
  // screen with left and top -1 gives left 212 and top 184.
  if (p.width > screen_width) p.width = screen_width;
  if (p.height > screen_height) p.height = screen_height;
  if (p.left < 0) p.left = (screen_width - p.width) / 2;
  if (p.top < 0) p.top = (screen_height - p.height) / 2;
  return p;
}

THelpForm::THelpForm() : form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& d = *form_;
  d.caption = "Game Information";
  // Closing through the frame gives kMrCancel.
  d.close_result = ui::kMrCancel;
  d.on_key_down = [this](int key, ui::Mods) { return FormKeyDown(key); };
  auto editor = std::make_unique<ui::RichTextView>("Editor");
  editor->font = ui::FontSpec{"Arial", 16};
  editor->text_color = ui::colors::kText;
  editor->back_color = ui::colors::kInfoBack;
  Editor = d.Add(std::move(editor));
  SetClientSize(571, 331);
}

THelpForm::~THelpForm() = default;

void THelpForm::ApplySettings(const RHelpSettings& s, int32_t screen_width, int32_t screen_height) {
  ui::Dialog& d = *form_;
  d.caption = s.caption;
  d.bordered = s.border;
  // A window without a border is never sizeable.
  d.sizeable = s.border && s.sizeable;
  d.stay_on_top = s.stay_on_top;
  Editor->back_color = ui::Color::FromBgr(s.color);
  const RHelpPlacement p = PlaceHelpWindow(s, screen_width, screen_height);
  d.left = p.left;
  d.top = p.top;
  const int32_t frame_w = s.border ? kFrameWidth : 0, frame_h = s.border ? kFrameHeight : 0;
  // The frame is taken off only when bordered, and neither side goes below 1: 600x400 with a
  // border gives a 592x368 client area.
  SetClientSize(std::max(p.width - frame_w, 1), std::max(p.height - frame_h, 1));
}

void THelpForm::SetText(std::string_view text) { Editor->SetDocument(ui::ParseRichText(text)); }

void THelpForm::SetClientSize(int32_t width, int32_t height) {
  form_->client_width = width;
  form_->client_height = height;
  Editor->rect = {0, 0, width, height};
}

bool THelpForm::FormKeyDown(int key) {
  if (key != kEscape) return false;
  // Escape asks the dialog to close instead of ending a modal loop directly.
  form_->RequestClose();
  return true;
}

THelpForm& GetHelpForm() {
  // Made on the first call and shared by every later one.
  static THelpForm form;
  return form;
}
