// The file and folder dialogs: filter texts, name patterns, paths, a
// listing of a real folder, and the answers from the windows.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/edit_box.h"
#include "ui/label.h"
#include "ui/list_box.h"
#include "windows/file_dialog.h"
#include "windows/folder_browser.h"
#include "tests/support/fixtures/sdl_events.h"

using namespace ui;

namespace {

// Flattens filters into "[description:pattern,...]" so a parse compares as one string; an empty
// list gives "".
std::string Describe(const std::vector<RFileFilter>& filters) {
  std::string out;
  for (const auto& f : filters) {
    out += "[" + f.description + ":";
    for (const auto& p : f.patterns) out += p + ",";
    out += "]";
  }
  return out;
}

// A temporary folder with subfolders and files of several kinds.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartVideo();
    // One folder per process id, removed first so leftovers of an earlier run with the same id
    // cannot change the listings.
    root_ = std::filesystem::temp_directory_path() / ("file_dialog_" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    for (const char* dir : {"Zeta", "alpha/inner", ".hidden"}) std::filesystem::create_directories(root_ / dir);
    // The names mix upper- and lower-case extensions, no extension, a dot-prefixed file and a file
    // one level down; dot-prefixed names never appear in the expected lists.
    for (const char* file : {"b.TXT", "a.txt", "c.png", "README", ".secret.txt", "alpha/deep.txt"})
      std::ofstream(root_ / file) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  std::filesystem::path root_;
};

}  // namespace

TEST(FileDialogFilter, FilterTextsPatternsAndPaths) {
  EXPECT_EQ(Describe(ParseFileFilter("")), "");
  EXPECT_EQ(Describe(ParseFileFilter("Text files|*.txt")), "[Text files:*.txt,]");
  // Patterns split at ';', with spaces trimmed and empty pieces dropped.
  EXPECT_EQ(Describe(ParseFileFilter("Pictures|*.png; *.bmp;|All|*.*")), "[Pictures:*.png,*.bmp,][All:*.*,]");
  // A description with no pattern gets "*".
  EXPECT_EQ(Describe(ParseFileFilter("Only a description")), "[Only a description:*,]");
  EXPECT_EQ(Describe(ParseFileFilter("A|*.a|B")), "[A:*.a,][B:*,]");
  // A trailing empty piece makes no filter, while "|||" still gives two filters with empty
  // descriptions.
  EXPECT_EQ(Describe(ParseFileFilter("A|*.a|")), "[A:*.a,]");
  EXPECT_EQ(Describe(ParseFileFilter("|||")), "[:*,][:*,]");

  struct Match {
    const char* name;
    const char* pattern;
    bool matches;
  } matches[] = {
      {"a.txt", "*.txt", true},   {"A.TXT", "*.txt", true},   {"a.txt.bak", "*.txt", false},
      {"README", "*.*", true},    {"a.txt", "?.txt", true},   {"ab.txt", "?.txt", false},
      {"level10.dat", "level*.dat", true}, {"x", "", false}, {"save1", "save?", true},
      {"aaab", "*a*b", true},     {"abc", "*a*b", false},
  };
  // Matching ignores case and needs the whole name: '*' takes any run, empty too, '?' exactly one
  // character, an empty pattern matches nothing, and "*.*" also matches a name without a dot.
  for (const auto& m : matches) EXPECT_EQ(MatchesFilePattern(m.name, m.pattern), m.matches) << m.name << " " << m.pattern;

  // Joining resolves "." and "..", lets an absolute second part replace the first, stops ".." at
  // the root and keeps the base for an empty part.
  EXPECT_EQ(JoinPath("/home/p", "a/../b/./c"), "/home/p/b/c");
  EXPECT_EQ(JoinPath("/home/p", "/etc"), "/etc");
  EXPECT_EQ(JoinPath("/", "../.."), "/");
  EXPECT_EQ(JoinPath("/home/p", ""), "/home/p");
  EXPECT_EQ(ParentFolder("/home"), "/");
}

TEST_F(FileDialogTest, ListsTheFolderThroughTheChosenFilter) {
  TFileForm form(FileDialogKind::Open, Root(), "Text|*.txt|Everything|*.*", "");
  EXPECT_EQ(form.Folder(), Root());
  // Folders come first after "..", sorted without regard to case (alpha before Zeta); the file
  // list shows only what the first filter matches.
  EXPECT_EQ(form.FolderList->items, (std::vector<std::string>{"..", "alpha", "Zeta"}));
  EXPECT_EQ(form.FileList->items, (std::vector<std::string>{"a.txt", "b.TXT"}));
  EXPECT_EQ(form.FilterList->items, (std::vector<std::string>{"Text", "Everything"}));
  form.FilterList->SetItemIndex(1);
  EXPECT_EQ(form.FileList->items, (std::vector<std::string>{"a.txt", "b.TXT", "c.png", "README"}));
  form.FileList->SetItemIndex(2);
  EXPECT_EQ(form.NameEdit->Text(), "c.png") << "a file picked goes into the name box";

  form.FolderList->SetItemIndex(1);
  // Activating the selected folder entry browses into it; index 1 is alpha.
  form.FolderList->on_activate();
  EXPECT_EQ(form.Folder(), Root() + "/alpha");
  EXPECT_EQ(form.FolderList->items, (std::vector<std::string>{"..", "inner"}));
  EXPECT_EQ(form.FileList->items, (std::vector<std::string>{"deep.txt"}));
  // Browse refuses a missing folder and leaves the shown one in place.
  EXPECT_FALSE(form.Browse(Root() + "/missing"));
  EXPECT_EQ(form.Folder(), Root() + "/alpha");

  // A save dialog shows its preset name; one with a folder part starts there.
  TFileForm save(FileDialogKind::Save, Root(), "", "alpha/new.txt");
  EXPECT_EQ(save.Folder(), Root() + "/alpha");
  EXPECT_EQ(save.NameEdit->Text(), "new.txt");
  EXPECT_FALSE(save.FilterList->visible) << "no filter: all files";
  EXPECT_EQ(save.FileList->items, (std::vector<std::string>{"deep.txt"}));
  TFileForm lost(FileDialogKind::Open, Root() + "/missing", "", "");
  EXPECT_EQ(lost.Folder(), std::filesystem::current_path().string()) << "a missing folder: the current one";
}

TEST_F(FileDialogTest, AnswersFromTheWindows) {
  const std::string before = std::filesystem::current_path().string();
  // Dialogs given no folder start in the current directory, so the test moves there and moves back
  // at the end.
  ASSERT_EQ(chdir(Root().c_str()), 0);
  // A double click on a listed file chooses it.
  {
    TFileForm probe(FileDialogKind::Open, "", "Text|*.txt", "");
    const Rect list = probe.FileList->rect;
    // The probe form only supplies the list's geometry: y = top + 2 + one item height + 3 lands in
    // the second row, b.TXT, and the last argument 2 makes the press a double click.
    uitest::PushButton(SDL_MOUSEBUTTONDOWN, list.x + 20, list.y + 2 + probe.FileList->ItemHeight() + 3, 2);
  }
  EXPECT_EQ(ShowOpenFileDialog("Text|*.txt", ""), Root() + "/b.TXT");
  // A typed relative path is taken from the shown folder.
  uitest::PushText("alpha/deep.txt");
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(ShowOpenFileDialog("", ""), Root() + "/alpha/deep.txt");
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(ShowOpenFileDialog("", ""), "") << "Return with no name: the dialog stays, then closes unattended";
  uitest::PushKey(SDLK_ESCAPE);
  EXPECT_EQ(ShowSaveFileDialog("", "keep.txt"), "");

  // The folder dialog chooses the folder selected with the keys.
  uitest::PushKey(SDLK_DOWN);
  uitest::PushKey(SDLK_DOWN);
  uitest::PushKey(SDLK_RETURN);
  // The first Down selects ".." from no selection and the second alpha, which Return chooses.
  EXPECT_EQ(ShowFolderDialog(Root()), Root() + "/alpha");
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST_F(FileDialogTest, TheFolderBrowserOpensBranchesUnderItsRoot) {
  TFolderBrowser browser("Choose a folder", Root());
  EXPECT_EQ(browser.PromptLabel->text, "Choose a folder");
  // Each level indents three more spaces; "-" marks an open entry and "+" a closed one, and only
  // the root starts open.
  EXPECT_EQ(browser.FolderTree->items, (std::vector<std::string>{"- " + Root(), "   + alpha", "   + Zeta"}));
  EXPECT_EQ(browser.Selected(), "");
  EXPECT_FALSE(browser.OkBtn->enabled) << "nothing selected at first";
  // Toggle(1) opens alpha, putting inner right under it while Zeta stays last.
  browser.Toggle(1);
  EXPECT_EQ(browser.FolderTree->items.back(), "   + Zeta");
  EXPECT_EQ(browser.FolderTree->items[2], "      + inner");
  browser.FolderTree->SetItemIndex(2);
  EXPECT_EQ(browser.Selected(), Root() + "/alpha/inner");
  EXPECT_TRUE(browser.OkBtn->enabled);
  browser.Toggle(1);
  EXPECT_EQ(browser.FolderTree->items.size(), 3u);

  TFolderBrowser home("", "");
  EXPECT_EQ(home.Nodes()[0].path, std::string(getenv("HOME") ? getenv("HOME") : "/")) << "an empty root: home";

  uitest::PushKey(SDLK_DOWN);
  uitest::PushKey(SDLK_DOWN);
  uitest::PushKey(SDLK_RIGHT);  // opens alpha
  uitest::PushKey(SDLK_DOWN);
  uitest::PushKey(SDLK_RETURN);
  // Down selects the root, the next Down alpha, Right opens it and the last Down moves onto inner.
  EXPECT_EQ(ShowFolderBrowser("Where?", Root()), Root() + "/alpha/inner");
  uitest::PushKey(SDLK_RETURN);
  // With nothing selected Return does not answer, and the window closes unattended with "".
  EXPECT_EQ(ShowFolderBrowser("Where?", Root()), "") << "OK needs a selection";
}

// A link to a folder is a folder in every dialog, and a typed name of one
// is browsed into rather than chosen as a file; a link to a file is a file
// and a dangling link is neither.
TEST_F(FileDialogTest, LinksToFoldersAreFolders) {
  std::filesystem::create_directory_symlink(root_ / "alpha", root_ / "linked");
  std::filesystem::create_symlink(root_ / "a.txt", root_ / "link.txt");
  // A link into alpha, one to a file and one pointing nowhere.
  std::filesystem::create_symlink(root_ / "nowhere", root_ / "dangling.txt");
  TFileForm form(FileDialogKind::Open, Root(), "", "");
  EXPECT_EQ(form.FolderList->items, (std::vector<std::string>{"..", "alpha", "linked", "Zeta"}));
  // The dangling link shows in neither list; the folder link sorts among the folders.
  EXPECT_EQ(form.FileList->items, (std::vector<std::string>{"a.txt", "b.TXT", "c.png", "link.txt", "README"}));
  TFileForm folders(FileDialogKind::Folder, Root(), "", "");
  EXPECT_EQ(folders.FolderList->items, (std::vector<std::string>{"..", "alpha", "linked", "Zeta"}));

  const std::string before = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(Root().c_str()), 0);
  uitest::PushText("linked");
  uitest::PushKey(SDLK_RETURN);  // into the linked folder
  uitest::PushText("deep.txt");
  uitest::PushKey(SDLK_RETURN);
  // The typed folder name browses into the link, and the next name is chosen inside it, with the
  // path kept as typed through the link.
  EXPECT_EQ(ShowOpenFileDialog("", ""), Root() + "/linked/deep.txt");
  uitest::PushText("linked");
  uitest::PushKey(SDLK_RETURN);
  // A save dialog also browses into the link instead of choosing it, then closes unattended.
  EXPECT_EQ(ShowSaveFileDialog("", ""), "") << "browsed into, not chosen";
  ASSERT_EQ(chdir(before.c_str()), 0);

  TFolderBrowser browser("", Root());
  EXPECT_EQ(browser.FolderTree->items,
            (std::vector<std::string>{"- " + Root(), "   + alpha", "   + linked", "   + Zeta"}));
}

// Names are shown and typed in the game's code page (Windows-1252) and lead
// to the disk's UTF-8 names: a name typed on the desktop's keyboard in
// UTF-8 chooses the file of that name.
TEST_F(FileDialogTest, NamesShowInTheGamesCodePageAndLeadToTheDisksNames) {
  std::filesystem::create_directories(root_ / "Soci\xC3\xA9t\xC3\xA9");
  std::ofstream(root_ / "Soci\xC3\xA9t\xC3\xA9" / "caf\xC3\xA9.txt") << "x";
  TFileForm form(FileDialogKind::Open, Root(), "", "");
  // The list shows the single-byte code page form of the folder's name.
  EXPECT_EQ(form.FolderList->items, (std::vector<std::string>{"..", "alpha", "Soci\xE9t\xE9", "Zeta"}));
  form.FolderList->SetItemIndex(2);
  form.FolderList->on_activate();
  // Folder() keeps the disk's UTF-8 name while the label shows the code page form.
  EXPECT_EQ(form.Folder(), Root() + "/Soci\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(form.FolderLabel->text, "Look in: " + Root() + "/Soci\xE9t\xE9");
  EXPECT_EQ(form.FileList->items, (std::vector<std::string>{"caf\xE9.txt"}));

  const std::string before = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(Root().c_str()), 0);
  // Typed in UTF-8 and in another letter case, the path still leads to the names on disk.
  uitest::PushText("soci\xC3\xA9t\xC3\xA9/CAF\xC3\x89.txt");
  uitest::PushKey(SDLK_RETURN);
  EXPECT_EQ(ShowOpenFileDialog("", ""), Root() + "/Soci\xC3\xA9t\xC3\xA9/caf\xC3\xA9.txt");
  ASSERT_EQ(chdir(before.c_str()), 0);

  TFolderBrowser browser("", Root());
  EXPECT_EQ(browser.FolderTree->items[2], "   + Soci\xE9t\xE9");
}
