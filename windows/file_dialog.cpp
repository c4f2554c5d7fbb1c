/*
 * Builds the open, save and folder dialogs on a ui::Dialog and runs them. TFileForm lays out the
 * widgets, then Browse fills the folder list for folder_ and ListFiles fills the file list through
 * the chosen filter. Names on screen are in the game's form and go back to disk names through
 * DiskPath, so folder_ and chosen_ hold disk paths. OkBtnClick either moves to another folder or
 * stores chosen_ and ends the modal loop. RunFileForm returns chosen_ only when the dialog ended
 * with OK; the path helpers resolve names as text without touching the disk.
 */
#include "windows/file_dialog.h"

#include <algorithm>
#include <cctype>

#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "ui/modal.h"

namespace {

// Every separator ends a part, so empty parts are kept: "a||b" gives "a", "", "b", and an empty
// text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Only spaces are stripped, not tabs; "  ab " keeps the range from index 2 through 3, giving "ab",
// and an all-space text gives an empty string.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool LessNoCase(const std::string& a, const std::string& b) {
  // Bytes pass as unsigned char so values above 127 are valid arguments to std::tolower.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

bool SameNoCase(unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }

// Sets the rect before the dialog takes ownership and returns the pointer that form.Add gives
// back, which callers keep as their widget handle.
template <class W>
W* Place(ui::Dialog& form, std::unique_ptr<W> widget, ui::Rect rect) {
  widget->rect = rect;
  return form.Add(std::move(widget));
}

ui::Label* AddLabel(ui::Dialog& form, const std::string& text, ui::Rect rect) {
  auto label = std::make_unique<ui::Label>("");
  label->text = text;
  return Place(form, std::move(label), rect);
}

// The window shows and takes names in the game's form (Windows-1252) and
// keeps its folder as the disk names it: a name shown or typed leads to
// the disk's entry through the path translation.
std::string DiskPath(const std::string& folder, const std::string& game_name) {
  // The name is resolved against the folder first, and only then is the joined path translated as
  // a whole.
  return platform::NativePath(JoinPath(folder, game_name));
}

ui::Button* AddButton(ui::Dialog& form, const char* name, const char* caption, ui::Rect rect) {
  auto button = std::make_unique<ui::Button>(name);
  button->caption = caption;
  return Place(form, std::move(button), rect);
}

}  // namespace

// Walks the parts two at a time as description and patterns: "Text|*.txt;*.log|All|" gives "Text"
// with two patterns and "All" whose empty pattern part falls back to "*".
std::vector<RFileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<RFileFilter> out;
  // The loop would also drop the lone empty part that Split gives for an empty text.
  if (filter.empty()) return out;
  const std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i < parts.size(); i += 2) {
    RFileFilter choice;
    choice.description = parts[i];
    // Each pattern is trimmed of spaces, and blank ones such as the gap in "*.txt;;*.log" are
    // dropped.
    if (i + 1 < parts.size())
      for (const std::string& p : Split(parts[i + 1], ';'))
        if (!Trim(p).empty()) choice.patterns.push_back(Trim(p));
    if (choice.patterns.empty()) choice.patterns.push_back("*");
    // A lone trailing "|" leaves an empty last description: no choice.
    if (choice.description.empty() && i + 1 >= parts.size()) continue;
    out.push_back(std::move(choice));
  }
  return out;
}

bool MatchesFilePattern(const std::string& name, const std::string& pattern) {
  // These two patterns match every name, including names without a dot.
  if (pattern == "*.*" || pattern == "*") return true;
  // Greedy matching with one point to return to after the last "*".
  size_t n = 0, p = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    // "?" takes any one character; other characters must be equal apart from case.
    if (p < pattern.size() && (pattern[p] == '?' || SameNoCase(pattern[p], name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the star and the name position it has matched so far, starting with zero
      // characters.
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      // On a mismatch after a star, the star absorbs one more name character and matching restarts
      // after it: "ab.txt" against "*.txt" retries at "b", then matches from ".".
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string ParentFolder(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  // "/a/b" gives "/a", while "/a", "/" and a text without any slash all give "/".
  if (slash == std::string::npos || slash == 0) return "/";
  return folder.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A name starting with "/" restarts at the root; otherwise parts are added to the folder.
  std::string path = !name.empty() && name[0] == '/' ? "/" : folder;
  for (const std::string& part : Split(name, '/')) {
    if (part.empty() || part == ".") continue;
    // ParentFolder keeps "/" at "/", so ".." never climbs above the root; JoinPath("/home/u",
    // "../x//y") gives "/home/x/y".
    if (part == "..") path = ParentFolder(path);
    else path = (path == "/" ? "/" : path + "/") + part;
  }
  // An empty folder joined with an empty name still yields the root.
  return path.empty() ? "/" : path;
}

TFileForm::TFileForm(FileDialogKind kind, const std::string& folder, const std::string& filter,
                     const std::string& name)
    : kind_(kind), filters_(ParseFileFilter(filter)), form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& form = *form_;
  // Only the folder dialog lacks the file list, name box and filter list, and those pointers stay
  // null there.
  const bool files = kind != FileDialogKind::Folder;
  form.caption = kind == FileDialogKind::Open ? "Open" : kind == FileDialogKind::Save ? "Save As" : "Select Folder";
  form.client_width = files ? 430 : 300;
  form.client_height = files ? 300 : 290;
  const int list_height = files ? 170 : 210;

  FolderLabel = AddLabel(form, "", {8, 8, form.client_width - 16, 14});
  FolderLabel->show_accel = false;
  AddLabel(form, "&Folders:", {8, 28, 100, 14});
  FolderList = Place(form, std::make_unique<ui::ListBox>("FolderList"),
                     {8, 44, files ? 160 : form.client_width - 16, list_height});
  // Activating a folder row enters that folder.
  FolderList->on_activate = [this] { EnterSelectedFolder(); };
  if (files) {
    AddLabel(form, "F&iles:", {176, 28, 100, 14});
    FileList = Place(form, std::make_unique<ui::ListBox>("FileList"), {176, 44, 246, list_height});
    FileList->on_select = [this] {
      // Picking a file copies its name into the name box.
      if (FileList->ItemIndex() >= 0) NameEdit->SetText(FileList->items[FileList->ItemIndex()]);
    };
    // Activating a file acts like pressing OK with its name in the box.
    FileList->on_activate = [this] { OkBtnClick(); };
    AddLabel(form, "File &name:", {8, 226, 70, 14});
    NameEdit = Place(form, std::make_unique<ui::EditBox>("NameEdit"), {84, 222, 256, 21});
    AddLabel(form, "Files of &type:", {8, 252, 76, 14});
    FilterList = Place(form, std::make_unique<ui::ListBox>("FilterList"), {84, 248, 256, 44});
    for (const RFileFilter& f : filters_) FilterList->items.push_back(f.description);
    // Each new filter choice relists the files of the same folder.
    FilterList->on_select = [this] { ListFiles(); };
    FilterList->visible = !filters_.empty();
  }
  // The buttons sit 8 pixels from the right edge (75 wide plus 8).
  const int buttons_x = form.client_width - 83;
  const int buttons_y = files ? 222 : 258;
  OkBtn = AddButton(form, "OkBtn", kind == FileDialogKind::Open ? "&Open" : kind == FileDialogKind::Save ? "&Save" : "OK",
                    files ? ui::Rect{buttons_x, buttons_y, 75, 25} : ui::Rect{buttons_x - 81, buttons_y, 75, 25});
  OkBtn->is_default = true;
  // OK has no modal_result and ends only through OkBtnClick, so pressing it can enter a folder
  // while the dialog stays open.
  OkBtn->on_click = [this] { OkBtnClick(); };
  CancelBtn = AddButton(form, "CancelBtn", "Cancel",
                        files ? ui::Rect{buttons_x, buttons_y + 30, 75, 25} : ui::Rect{buttons_x, buttons_y, 75, 25});
  CancelBtn->is_cancel = true;
  CancelBtn->modal_result = ui::kMrCancel;

  const std::string here = platform::CurrentFolder();
  // An empty folder argument starts in the current folder.
  std::string start = DiskPath(here, folder);
  std::string preset = name;
  // A name with a folder part starts in that folder when it exists.
  const size_t slash = name.find_last_of('/');
  // For "saves/slot1.sav", when "saves/" leads to a folder the dialog starts there and the box
  // shows "slot1.sav"; otherwise the whole name stays in the box.
  if (files && slash != std::string::npos && platform::LeadsToFolder(DiskPath(start, name.substr(0, slash + 1)))) {
    start = DiskPath(start, name.substr(0, slash + 1));
    preset = name.substr(slash + 1);
  }
  // Falls back to the current folder; if that cannot be listed either, folder_ stays empty.
  if (!Browse(start)) Browse(here);
  if (FilterList && !filters_.empty()) FilterList->SetItemIndex(0);
  if (NameEdit) {
    NameEdit->SetText(preset);
    // File dialogs start with the focus in the name box, the folder dialog in the folder list.
    form.SetFocus(NameEdit);
  } else {
    form.SetFocus(FolderList);
  }
}

TFileForm::~TFileForm() = default;

bool TFileForm::Browse(const std::string& folder) {
  const std::string path = JoinPath(platform::CurrentFolder(), folder);
  std::vector<platform::RFolderEntry> entries;
  // folder_ is replaced only after the new folder is listed, so a failure leaves the old listing
  // as it was.
  if (!platform::LeadsToFolder(path) || !platform::ListFolder(path, entries)) return false;
  folder_ = path;
  FolderLabel->text = "Look in: " + platform::GameFileName(folder_);
  std::vector<std::string> folders;
  for (const auto& e : entries)
    if (e.leads_to_folder && e.name[0] != '.') folders.push_back(platform::GameFileName(e.name));
  std::sort(folders.begin(), folders.end(), LessNoCase);
  // ".." is added after sorting so it stays the first row, and is left out at the root.
  if (folder_ != "/") folders.insert(folders.begin(), "..");
  FolderList->items = std::move(folders);
  // A new listing starts with no row selected and scrolled to the top.
  FolderList->SetItemIndex(-1);
  FolderList->SetTopIndex(0);
  ListFiles();
  return true;
}

void TFileForm::ListFiles() {
  // The folder dialog has no file list to fill.
  if (!FileList) return;
  std::vector<platform::RFolderEntry> entries;
  platform::ListFolder(folder_, entries);
  const int choice = FilterList->ItemIndex();
  std::vector<std::string> files;
  for (const auto& e : entries) {
    // Only regular files are listed; folders and dot-names are skipped.
    if (e.leads_to_folder || e.name[0] == '.' || !platform::IsRegularFile(folder_ + "/" + e.name)) continue;
    const std::string name = platform::GameFileName(e.name);
    // An index outside the choices means no filter, which is always the case when filters_ is
    // empty.
    bool shown = choice < 0 || choice >= static_cast<int>(filters_.size());
    if (!shown)
      for (const std::string& pattern : filters_[choice].patterns) shown = shown || MatchesFilePattern(name, pattern);
    if (shown) files.push_back(name);
  }
  std::sort(files.begin(), files.end(), LessNoCase);
  FileList->items = std::move(files);
  FileList->SetItemIndex(-1);
  FileList->SetTopIndex(0);
}

void TFileForm::EnterSelectedFolder() {
  const int index = FolderList->ItemIndex();
  // The row holds a game-form name; ".." resolves through JoinPath to the parent of folder_.
  if (index >= 0) Browse(DiskPath(folder_, FolderList->items[index]));
}

void TFileForm::OkBtnClick() {
  const int selected = FolderList->ItemIndex();
  if (kind_ == FileDialogKind::Folder) {
    // With no row selected the folder being shown is the choice; selecting ".." chooses the
    // parent.
    chosen_ = selected >= 0 ? DiskPath(folder_, FolderList->items[selected]) : folder_;
    form_->EndModal(ui::kMrOk);
    return;
  }
  // When the folder list has the focus and a row is selected, OK enters that folder instead of
  // choosing a file.
  if (form_->Focus() == FolderList && selected >= 0) {
    EnterSelectedFolder();
    return;
  }
  const std::string name = NameEdit->Text();
  // An empty name box leaves the dialog open.
  if (name.empty()) return;
  const std::string path = DiskPath(folder_, name);
  // A typed folder name, relative, absolute or "..", is browsed to and the box is cleared for a
  // file name.
  if (platform::LeadsToFolder(path)) {
    Browse(path);
    NameEdit->SetText("");
    return;
  }
  // Any other name, existing or not, becomes the choice.
  chosen_ = path;
  form_->EndModal(ui::kMrOk);
}

namespace {

std::string RunFileForm(TFileForm& form) {
  // Only OkBtnClick ends with kMrOk, so every other ending gives the empty string.
  return ui::RunModal(form.FileForm()).result == ui::kMrOk ? form.Chosen() : std::string();
}

}  // namespace

std::string ShowOpenFileDialog(const std::string& filter, const std::string& name) {
  // Starts in the current folder, with the filter and the preset name.
  TFileForm form(FileDialogKind::Open, "", filter, name);
  return RunFileForm(form);
}

std::string ShowSaveFileDialog(const std::string& filter, const std::string& name) {
  TFileForm form(FileDialogKind::Save, "", filter, name);
  return RunFileForm(form);
}

std::string ShowFolderDialog(const std::string& folder) {
  // No filter and no name: only folders are listed.
  TFileForm form(FileDialogKind::Folder, folder, "", "");
  return RunFileForm(form);
}
