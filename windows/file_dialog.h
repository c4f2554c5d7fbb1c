// The open-file, save-file and folder dialogs: the current folder's
// subfolders and (for files) its files that match the chosen filter, a name
// box and the filter's descriptions. They never change the process's
// current folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Dialog;
class Button;
class EditBox;
class Label;
class ListBox;
}  // namespace ui

// One choice of a filter text: a description and its patterns.
struct RFileFilter {
  std::string description;
  std::vector<std::string> patterns;
};

// A filter text is pairs of description and pattern, all separated by "|";
// one pattern may hold several separated by ";". A description without a
// pattern shows all files; an empty text gives no choices (all files).
std::vector<RFileFilter> ParseFileFilter(const std::string& filter);
// "*" any run of characters, "?" any one, letters in either case; "*.*"
// matches every name, with an extension or without.
bool MatchesFilePattern(const std::string& name, const std::string& pattern);

// A folder's parent, or the folder itself at the root.
std::string ParentFolder(const std::string& folder);
// The name made absolute against the folder, "." and ".." resolved.
std::string JoinPath(const std::string& folder, const std::string& name);

enum class FileDialogKind { Open, Save, Folder };

// The dialog's model for one showing.
class TFileForm {
 public:
  // Starts in the folder (the current folder when it is none), with the
  // filter's first choice and the name preset in the name box.
  TFileForm(FileDialogKind kind, const std::string& folder, const std::string& filter, const std::string& name);
  ~TFileForm();
  TFileForm(const TFileForm&) = delete;
  TFileForm& operator=(const TFileForm&) = delete;

  ui::Dialog& FileForm() { return *form_; }
  ui::Label* FolderLabel = nullptr;
  ui::ListBox* FolderList = nullptr;
  ui::ListBox* FileList = nullptr;    // not in the folder dialog
  ui::EditBox* NameEdit = nullptr;    // not in the folder dialog
  ui::ListBox* FilterList = nullptr;  // not in the folder dialog
  ui::Button* OkBtn = nullptr;
  ui::Button* CancelBtn = nullptr;

  const std::string& Folder() const { return folder_; }
  // Lists the folder (made absolute); false, keeping the old one, when it
  // cannot be read.
  bool Browse(const std::string& folder);
  // The full name chosen once the dialog ended with OK.
  const std::string& Chosen() const { return chosen_; }
  // OK: enters the folder selected in the folder list or named in the name
  // box, else chooses the named file (the folder dialog: the selected or
  // the current folder).
  void OkBtnClick();

 private:
  void ListFiles();
  void EnterSelectedFolder();
  FileDialogKind kind_;
  std::vector<RFileFilter> filters_;
  std::unique_ptr<ui::Dialog> form_;
  std::string folder_;
  std::string chosen_;
};

// Each shows its dialog modally and returns the chosen full name, or the
// empty string when cancelled.
std::string ShowOpenFileDialog(const std::string& filter, const std::string& name);
std::string ShowSaveFileDialog(const std::string& filter, const std::string& name);
std::string ShowFolderDialog(const std::string& folder);
