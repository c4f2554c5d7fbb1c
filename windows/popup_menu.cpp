#include "windows/popup_menu.h"

#include <algorithm>

#include "platform/desktop/display_modes.h"
#include "platform/desktop/message_box.h"
#include "ui/dialog.h"
#include "ui/modal.h"

std::vector<ui::MenuList::Item> SplitMenuItems(const std::string& items) {
  std::vector<ui::MenuList::Item> out;
  if (items.empty()) return out;
  size_t start = 0;
  while (start <= items.size()) {
    const size_t bar = items.find('|', start);
    const size_t end = bar == std::string::npos ? items.size() : bar;
    ui::MenuList::Item item;
    item.text = items.substr(start, end - start);
    item.separator = item.text == "-";
    out.push_back(std::move(item));
    if (bar == std::string::npos || bar + 1 == items.size()) break;  // a final "|" adds nothing
    start = bar + 1;
  }
  return out;
}

TPopupMenu::TPopupMenu(int x, int y, const std::string& items, int screen_width, int screen_height)
    : form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& form = *form_;
  form.bordered = false;
  form.escape_closes = true;
  form.close_result = ui::kMrCancel;

  auto list = std::make_unique<ui::MenuList>("Menu");
  list->SetItems(SplitMenuItems(items));
  const int width = std::min(list->NaturalWidth(), std::max(1, screen_width));
  const int height = std::min(list->NaturalHeight(), std::max(1, screen_height));
  list->rect = {0, 0, width, height};
  list->on_choose = [this](int number) {
    chosen_ = number;
    form_->EndModal(ui::kMrOk);
  };
  Menu = form.Add(std::move(list));

  form.client_width = width;
  form.client_height = height;
  // Kept on the screen as menus are: moved left or up where it would stick out.
  form.left = std::max(0, std::min(x, screen_width - width));
  form.top = std::max(0, std::min(y, screen_height - height));
  form.on_mouse_down = [this](int mx, int my, int) {
    if (mx >= 0 && my >= 0 && mx < form_->client_width && my < form_->client_height) return false;
    form_->RequestClose();
    return true;
  };
  form.on_deactivate = [this] { form_->RequestClose(); };
  form.SetFocus(Menu);
}

TPopupMenu::~TPopupMenu() = default;

namespace {

// The text of entry number (separators not counted), "none" for -1.
std::string EntryText(const std::string& items, int number) {
  for (const ui::MenuList::Item& item : SplitMenuItems(items))
    if (!item.separator && number-- == 0) return item.text;
  return "none";
}

}  // namespace

// A menu nobody can see or answer (messages asked for on standard error, no
// display, or one without a user) is written there as one line, as the
// message windows are: its items, then the entry chosen in brackets.
int ShowPopupMenu(int x, int y, const std::string& items) {
  if (items.empty()) return -1;
  int chosen = -1;
  bool write = true;
  if (!platform::MessagesOnStandardError()) {
    const platform::RDisplayMode screen = platform::DisplayCurrentMode();
    TPopupMenu menu(x, y, items, screen.width, screen.height);
    const ui::ModalOutcome outcome = ui::RunModal(menu.MenuForm());
    chosen = menu.Chosen();
    write = !outcome.shown || ui::UnattendedDisplay();
  }
  if (write) platform::WriteMessageToStandardError("", items + " [" + EntryText(items, chosen) + "]");
  return chosen;
}

int ShowPopupMenuAtMouse(const std::string& items) {
  int32_t x = 0, y = 0;
  platform::DisplayMousePosition(x, y);
  return ShowPopupMenu(x, y, items);
}
