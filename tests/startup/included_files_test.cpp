// Included files: the section, export by mode, and removal at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>

#include "core/resources/included_file.h"
#include "core/resources/included_files.h"
#include "core/loop/run_state.h"
#include "core/loading/temp_folder.h"
#include "script/error_report.h"
#include "tests/support/game_writer.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty string, because the stream
// fails and the iterator range is empty.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Each test runs with a fresh folder of its own as the current directory, so files exported beside
// the game land there and are removed afterwards.
class IncludedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder is made first because mode 1 files are exported into GetTempFolder().
    CreateTempFolder();
    // A random number plus the test's name keeps folders from colliding between tests and between
    // runs.
    dir_ = fs::temp_directory_path() / ("incl_" + std::to_string(std::random_device()()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    // A test may turn secure mode on and record errors. Resetting both here makes g_errors.last
    // reflect only this test.
    g_run.secure_mode = false;
    ResetErrorReporting();
    SetErrorOutput({ErrorOutput().settings, nullptr});
  }
  void TearDown() override {
    // The included-file table is global, so it is cleared before the folder it points into is left
    // and deleted.
    ClearIncludedFiles();
    g_run.secure_mode = false;
    // The old working directory is restored before dir_ is removed, so the process never sits
    // inside a deleted folder.
    fs::current_path(old_);
    fs::remove_all(dir_);
    RemoveTempFolder();
  }
  // Loads the files through the section reader, as the game would.
  void Load(const std::vector<std::shared_ptr<CDataFile>>& files) {
    // Writes the section into a stream and reads it back through LoadIncludedFiles. The check on
    // Remaining() requires that the reader consumed the section exactly, with no bytes left over.
    CStream s;
    WriteIncludedFilesSection(s, files);
    s.SetPosition(0);
    ASSERT_TRUE(LoadIncludedFiles(s));
    ASSERT_EQ(s.Remaining(), 0u);
  }
  fs::path dir_, old_;
};

// Index 1 holds a record whose data is absent: it keeps its stated size of 77 but no bytes. Lookup
// by name is case-sensitive, so "data.txt" is not found.
TEST_F(IncludedFiles, SectionRoundTripsAndLooksUpByExactName) {
  auto held_not_present = MakeIncludedFile("empty.dat", "", 2);
  held_not_present->data_present = false;
  held_not_present->size = 77;
  auto mode3 = MakeIncludedFile("Data.TXT", "xyz", 3, false, true);
  mode3->folder = "out\\deep";
  mode3->free_after_export = false;
  Load({MakeIncludedFile("a.txt", "hello", 1), held_not_present, mode3});
  ASSERT_NE(GetIncludedFile(2), nullptr);
  EXPECT_EQ(GetIncludedFile(3), nullptr);
  EXPECT_EQ(FindIncludedFile("Data.TXT"), 2);
  EXPECT_EQ(FindIncludedFile("data.txt"), -1);
  CDataFile* f = GetIncludedFile(2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->folder, "out\\deep");
  EXPECT_TRUE(f->overwrite);
  EXPECT_FALSE(f->remove_at_end);
  EXPECT_FALSE(f->free_after_export);
  EXPECT_EQ(GetIncludedFile(1)->size, 77);
  EXPECT_EQ(GetIncludedFile(1)->data.Size(), 0u);
  EXPECT_EQ(GetIncludedFile(3), nullptr);
  EXPECT_EQ(GetIncludedFile(-1), nullptr);
}

// Version 800 is the one accepted. Version 799, a count far past the data and a negative count are
// each refused.
TEST_F(IncludedFiles, BadSectionsAreRefused) {
  struct Case {
    const char* what;
    std::vector<int32_t> words;
  } cases[] = {{"section version", {799, 0}},
               {"count past the data", {800, 1000000}},
               {"negative count", {800, -1}}};
  for (const Case& c : cases) {
    CStream s;
    for (int32_t w : c.words) s.WriteInteger(w);
    s.SetPosition(0);
    EXPECT_FALSE(LoadIncludedFiles(s)) << c.what;
  }
  // A record of another version.
  CStream record, s;
  MakeIncludedFile("x", "1", 2)->SaveToStream(record);
  record.SetPosition(0);
  // The record's leading version word is overwritten with 700 before it is compressed into an
  // otherwise valid section.
  record.WriteInteger(700);
  s.WriteInteger(800);
  s.WriteInteger(1);
  s.WriteCompressedStream(record);
  s.SetPosition(0);
  EXPECT_FALSE(LoadIncludedFiles(s));
  // A compressed block that is no zlib stream.
  CStream bad;
  bad.WriteInteger(800);
  bad.WriteInteger(1);
  // A block length of 6 followed by 6 bytes that do not decompress makes the reader throw
  // EStreamError instead of returning false.
  bad.WriteInteger(6);
  bad.WriteBytes("garbag", 6);
  bad.SetPosition(0);
  EXPECT_THROW(LoadIncludedFiles(bad), EStreamError);
}

// Mode 0 is not exported, mode 1 goes to the temporary folder, mode 2 beside the game, and mode 3
// to its folder. Backslashes in that folder become nested directories. A record without data still
// produces a zero-byte file.
TEST_F(IncludedFiles, ExportByModeAndRemoveWhatWasWritten) {
  auto temp = MakeIncludedFile("in_temp.txt", "T", 1);
  auto here = MakeIncludedFile("here.txt", "H", 2);
  auto there = MakeIncludedFile("there.txt", "X", 3);
  there->folder = dir_.string() + "\\Sub\\Dir";
  auto none = MakeIncludedFile("none.txt", "N", 0);
  auto empty = MakeIncludedFile("empty.txt", "", 2);
  empty->data_present = false;
  Load({temp, here, there, none, empty});
  EXPECT_TRUE(ExportIncludedFiles());
  EXPECT_EQ(ReadText(fs::path(GetTempFolder()) / "in_temp.txt"), "T");
  EXPECT_EQ(ReadText(dir_ / "here.txt"), "H");
  EXPECT_EQ(ReadText(dir_ / "Sub" / "Dir" / "there.txt"), "X");
  EXPECT_FALSE(fs::exists(dir_ / "none.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "empty.txt"));
  EXPECT_EQ(fs::file_size(dir_ / "empty.txt"), 0u);
  // Freed after export: a later export by the game fails.
  EXPECT_FALSE(GetIncludedFile(1)->Export());
  // Only the files this run wrote are removed, wherever each went.
  EXPECT_TRUE(RemoveIncludedFiles());
  EXPECT_FALSE(fs::exists(fs::path(GetTempFolder()) / "in_temp.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "here.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "Sub" / "Dir" / "there.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "Sub" / "Dir"));  // folders made for export stay
}

// overwrite=false leaves the player's existing file untouched, and because this run did not write
// it, removal at the end leaves it too. overwrite=true replaces the file, so it counts as written
// and is removed.
TEST_F(IncludedFiles, ExistingFileIsNeitherOverwrittenNorDeleted) {
  WriteText(dir_ / "save.dat", "player's own");
  auto kept = MakeIncludedFile("save.dat", "from the game", 2, /*remove_at_end=*/true, /*overwrite=*/false);
  WriteText(dir_ / "config.ini", "old");
  auto replaced = MakeIncludedFile("config.ini", "new", 2, true, /*overwrite=*/true);
  Load({kept, replaced});
  ExportIncludedFiles();
  EXPECT_EQ(ReadText(dir_ / "save.dat"), "player's own");
  EXPECT_EQ(ReadText(dir_ / "config.ini"), "new");
  RemoveIncludedFiles();
  EXPECT_EQ(ReadText(dir_ / "save.dat"), "player's own");  // not written by this run: kept
  EXPECT_FALSE(fs::exists(dir_ / "config.ini"));            // written by this run: removed
}

// With free_after_export off, the data stays held and can be exported repeatedly until Discard()
// drops it. With remove_at_end off, the file outlives RemoveIncludedFiles().
TEST_F(IncludedFiles, KeptDataExportsAgainAndRemoveAtEndOffKeepsTheFile) {
  auto f = MakeIncludedFile("again.txt", "A", 2, /*remove_at_end=*/false, /*overwrite=*/true);
  f->free_after_export = false;
  Load({f});
  CDataFile* g = GetIncludedFile(0);
  EXPECT_TRUE(g->Export());
  EXPECT_TRUE(g->Export());
  g->Discard();
  EXPECT_FALSE(g->data_held);
  EXPECT_FALSE(g->Export());
  RemoveIncludedFiles();
  EXPECT_EQ(ReadText(dir_ / "again.txt"), "A");
}

// In secure mode, a name containing a path separator and a mode 3 folder are both refused with
// their own messages, and nothing is created. Since neither file was written, RemoveAtEnd() has
// nothing to remove and returns false.
TEST_F(IncludedFiles, SecureModeRefusesPathsAndFolders) {
  auto sub = MakeIncludedFile("sub\\file.txt", "S", 2);
  auto folder = MakeIncludedFile("plain.txt", "P", 3);
  folder->folder = dir_.string() + "/elsewhere";
  Load({sub, folder});
  g_run.secure_mode = true;
  EXPECT_FALSE(GetIncludedFile(0)->Export());
  EXPECT_NE(g_errors.last.find("In secure mode you cannot export a data file to sub\\file.txt"), std::string::npos);
  EXPECT_FALSE(GetIncludedFile(1)->Export());
  EXPECT_NE(g_errors.last.find("In secure mode you cannot export a data file to an indicated directory."),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "sub"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
  EXPECT_FALSE(GetIncludedFile(0)->RemoveAtEnd());
  EXPECT_FALSE(GetIncludedFile(1)->RemoveAtEnd());
}

}  // namespace
