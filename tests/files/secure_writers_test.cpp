// Writers that change a file in place, in secure mode: a name that is a hard
// link to a file elsewhere is refused, so the other name's file keeps its
// contents, while a writer that replaces the file goes on; and the 3D model
// save reports its refusal as every other writer does.
#include <unistd.h>

#include <filesystem>

#include "core/loop/run_state.h"
#include "tests/support/fixtures/file_fixture.h"

namespace filetest {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;

class SecureWriters : public FileTest {
 protected:
  // "linked.txt" in the game's folder is another name of elsewhere/kept.txt.
  void MakeHardLink() {
    fs::create_directories(PathOf("elsewhere"));
    Write("elsewhere/kept.txt", "kept");
    ASSERT_EQ(link(PathOf("elsewhere/kept.txt").c_str(), PathOf("linked.txt").c_str()), 0);
  }
};

TEST_F(SecureWriters, HardLinkedNamesAreNotWrittenInPlace) {
  MakeHardLink();
  g_run.secure_mode = true;
  const double f = Call("file_text_open_append", {"linked.txt"}).real;
  EXPECT_EQ(f, -1);
  Call("file_open_append", {"linked.txt"});
  for (double mode : {1.0, 2.0}) EXPECT_EQ(Call("file_bin_open", {"linked.txt", mode}).real, -1);
  const double read = Call("file_bin_open", {"linked.txt", 0.0}).real;  // reading stays allowed
  EXPECT_GE(read, 1);
  Call("file_bin_rewrite", {read});
  Call("file_bin_close", {read});
  EXPECT_EQ(TakeMessages(), (Messages{
                                "In secure mode you cannot append to file linked.txt",
                                "In secure mode you cannot append to file linked.txt",
                                "In secure mode you cannot write file linked.txt",
                                "In secure mode you cannot write file linked.txt",
                                "In secure mode you cannot write file linked.txt",
                            }));
  EXPECT_EQ(Read("elsewhere/kept.txt"), "kept");

  // Writing a text file replaces the name with a new file: the other name
  // keeps its contents.
  const double w = Call("file_text_open_write", {"linked.txt"}).real;
  Call("file_text_write_string", {w, "new"});
  Call("file_text_close", {w});
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Read("linked.txt"), "new");
  EXPECT_EQ(Read("elsewhere/kept.txt"), "kept");
}

TEST_F(SecureWriters, OutsideSecureModeHardLinksAreAppendedTo) {
  MakeHardLink();
  const double f = Call("file_text_open_append", {"linked.txt"}).real;
  Call("file_text_write_string", {f, "+more"});
  Call("file_text_close", {f});
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Read("elsewhere/kept.txt"), "kept+more");
}

TEST_F(SecureWriters, ARefusedModelSaveIsReported) {
  const double model = Call("d3d_model_create").real;
  Call("d3d_model_block", {model, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0});
  g_run.secure_mode = true;
  Call("d3d_model_save", {model, "sub/model.d3d"});
  EXPECT_EQ(TakeMessages(), (Messages{"In secure mode you cannot write file sub/model.d3d"}));
  Call("d3d_model_save", {model, "model.d3d"});
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_TRUE(Exists("model.d3d"));
  EXPECT_FALSE(Exists("sub"));
}

}  // namespace
}  // namespace filetest
