// The folder browser: a prompt over a tree of folders under a root, opened
// and closed branch by branch. It starts with the root open and no folder
// selected; OK needs a selected folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class Dialog;
class Button;
class Label;
class ListBox;
}  // namespace ui

class TFolderBrowser {
 public:
  // An empty root is the user's home folder.
  TFolderBrowser(const std::string& prompt, const std::string& root);
  ~TFolderBrowser();
  TFolderBrowser(const TFolderBrowser&) = delete;
  TFolderBrowser& operator=(const TFolderBrowser&) = delete;

  ui::Dialog& BrowseForm() { return *form_; }
  ui::Label* PromptLabel = nullptr;
  ui::ListBox* FolderTree = nullptr;  // one row per shown folder, indented by depth
  ui::Button* OkBtn = nullptr;
  ui::Button* CancelBtn = nullptr;

  struct Node {
    std::string path;
    std::string name;
    int depth = 0;
    bool open = false;
  };
  const std::vector<Node>& Nodes() const { return nodes_; }
  // Opens a closed branch (listing its subfolders below it) or closes an
  // open one.
  void Toggle(int row);
  // The selected folder's full name, empty when none is selected.
  std::string Selected() const;

 private:
  void ShowRows();
  std::unique_ptr<ui::Dialog> form_;
  std::vector<Node> nodes_;
};

// Shows the browser modally; the chosen folder, or the empty string when
// cancelled.
std::string ShowFolderBrowser(const std::string& prompt, const std::string& root);
