/*
 * Shows a folder tree as a flat list box. nodes_ holds one Node per shown row in display order,
 * with each child directly after its parent and one level deeper, and ShowRows turns it into
 * indented "+" and "-" rows. Toggle opens a node by inserting its subfolders after it, or closes
 * it by erasing the run of deeper rows that follows. OK is enabled only while a row is selected,
 * and Selected maps that row back to its node's disk path.
 */
#include "windows/folder_browser.h"

#include <algorithm>
#include <cctype>

#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/modal.h"
#include "windows/file_dialog.h"

namespace {

// A folder that cannot be listed gives no names, so opening it shows no children while it is still
// marked open.
std::vector<std::string> Subfolders(const std::string& path) {
  std::vector<platform::RFolderEntry> entries;
  std::vector<std::string> names;
  if (!platform::ListFolder(path, entries)) return names;
  for (const auto& e : entries)
    if (e.leads_to_folder && e.name[0] != '.') names.push_back(e.name);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
      return std::tolower(x) < std::tolower(y);
    });
  });
  return names;
}

}  // namespace

TFolderBrowser::TFolderBrowser(const std::string& prompt, const std::string& root)
    : form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& form = *form_;
  form.caption = "Browse for Folder";
  form.client_width = 320;
  form.client_height = 340;

  auto label = std::make_unique<ui::Label>("PromptLabel");
  label->rect = {8, 8, 304, 40};
  label->text = prompt;
  label->word_wrap = true;
  label->show_accel = false;
  PromptLabel = form.Add(std::move(label));

  auto tree = std::make_unique<ui::ListBox>("FolderTree");
  tree->rect = {8, 52, 304, 244};
  tree->on_activate = [this] { Toggle(FolderTree->ItemIndex()); };
  // OK follows the selection, so it can only end the dialog with a folder selected.
  tree->on_select = [this] { OkBtn->enabled = FolderTree->ItemIndex() >= 0; };
  FolderTree = form.Add(std::move(tree));

  auto ok = std::make_unique<ui::Button>("OkBtn");
  ok->caption = "OK";
  ok->rect = {156, 306, 75, 25};
  ok->is_default = true;
  ok->modal_result = ui::kMrOk;
  ok->enabled = false;
  OkBtn = form.Add(std::move(ok));
  auto cancel = std::make_unique<ui::Button>("CancelBtn");
  cancel->caption = "Cancel";
  cancel->rect = {237, 306, 75, 25};
  cancel->is_cancel = true;
  cancel->modal_result = ui::kMrCancel;
  CancelBtn = form.Add(std::move(cancel));

  // Right opens the selected branch, Left closes it.
  form.on_key_down = [this](int key, ui::Mods mods) {
    const int row = FolderTree->ItemIndex();
    // Keys are left to other handling with Alt held, with the focus elsewhere or with no row
    // selected.
    if (mods.alt || form_->Focus() != FolderTree || row < 0) return false;
    // Right on an open branch or Left on a closed one does nothing and is reported as not taken.
    if ((key == ui::vk::kRight && !nodes_[row].open) || (key == ui::vk::kLeft && nodes_[row].open)) {
      Toggle(row);
      return true;
    }
    return false;
  };

  // The root is the game's name for a folder; HOME is the disk's.
  std::string top = root.empty() ? platform::GetEnvironment("HOME") : platform::NativePath(root);
  // A relative root is taken from the current folder, and an empty one becomes "/".
  top = JoinPath(platform::CurrentFolder(), top.empty() ? "/" : top);
  if (!platform::LeadsToFolder(top)) top = "/";
  // The root node shows its full path as its name, at depth 0.
  nodes_.push_back({top, top, 0, false});
  Toggle(0);
  // Opening the root leaves no row selected, so OK stays disabled.
  FolderTree->SetItemIndex(-1);
  form.SetFocus(FolderTree);
}

TFolderBrowser::~TFolderBrowser() = default;

void TFolderBrowser::Toggle(int row) {
  // Out-of-range rows, such as -1 when nothing is selected, are ignored.
  if (row < 0 || row >= static_cast<int>(nodes_.size())) return;
  Node& node = nodes_[row];
  const int depth = node.depth;
  if (node.open) {
    auto end = nodes_.begin() + row + 1;
    while (end != nodes_.end() && end->depth > depth) ++end;
    nodes_.erase(nodes_.begin() + row + 1, end);
    nodes_[row].open = false;
  } else {
    // Set before the insert, since inserting can reallocate nodes_ and leave the node reference
    // dangling.
    node.open = true;
    std::vector<Node> children;
    for (const std::string& name : Subfolders(node.path))
      children.push_back({JoinPath(node.path, name), name, depth + 1, false});
    nodes_.insert(nodes_.begin() + row + 1, children.begin(), children.end());
  }
  ShowRows();
}

void TFolderBrowser::ShowRows() {
  // The selected row number is restored after the rebuild; Toggle changes only rows after the
  // toggled one, so a selected row that is toggled keeps its place.
  const int selected = FolderTree->ItemIndex();
  std::vector<std::string> rows;
  // Names are shown in the game's form (Windows-1252), as all its text is.
  for (const Node& node : nodes_)
    rows.push_back(std::string(3 * node.depth, ' ') + (node.open ? "- " : "+ ") + platform::GameFileName(node.name));
  FolderTree->items = std::move(rows);
  FolderTree->SetItemIndex(selected);
}

std::string TFolderBrowser::Selected() const {
  const int row = FolderTree->ItemIndex();
  return row >= 0 && row < static_cast<int>(nodes_.size()) ? nodes_[row].path : std::string();
}

std::string ShowFolderBrowser(const std::string& prompt, const std::string& root) {
  TFolderBrowser browser(prompt, root);
  // The selection is read only when the dialog ended with OK.
  return ui::RunModal(browser.BrowseForm()).result == ui::kMrOk ? browser.Selected() : std::string();
}
