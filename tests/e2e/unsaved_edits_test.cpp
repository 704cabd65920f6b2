// Saving the edits first when the window closes, on real exFAT and FAT32:
// the question's "yes" writes the whole table (not only the selected
// folder), the window then closes by itself, and the disk holds the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

// The first row's name of every list printed, in order ("< X >" for a folder).
std::vector<std::vector<std::string>> ListsPrinted(const ScriptResult& run) {
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> current;
  for (const std::string& line : run.lines) {
    const Record r = splitTabs(line);
    if (r[0] == "row" && r.size() == 5) {
      std::string name = r[2];
      if (name.size() > 4 && name.rfind("< ", 0) == 0) name = name.substr(2, name.size() - 4);
      current.push_back(name);
    }
    if (r[0] == "status" && r.size() >= 2 && r[1] == "1") {
      lists.push_back(current);
      current.clear();
    }
  }
  return lists;
}

// A drive with two edited-to-be folders, filled and mounted; *before is
// its order as filled.
FatImage FilledDrive(FsKind kind, DiskOrder* before) {
  FatImage img = FatImage::make(kind);
  img.mount();
  img.fill({{"Music/"}, {"Music/a.mp3", "a"}, {"Music/b.mp3", "b"}, {"Music/c.mp3", "c"}, {"notes.txt", "n"},
            {"Other/"}, {"Other/x.txt", "x"}});
  img.unmount();
  *before = img.readOrder();
  img.mount();
  return img;
}

class SaveOnCloseTest : public ::testing::TestWithParam<FsKind> {};

TEST_P(SaveOnCloseTest, YesWritesEveryEditedFolderAndThenCloses) {
  std::string why;
  if (!canMountImages(&why)) GTEST_SKIP() << why;
  DiskOrder before;
  FatImage img = FilledDrive(GetParam(), &before);
  const std::string root = img.mountPoint().string();

  // An edit in the root and one in Music; Music stays selected, so a quick
  // save of the selection alone would leave the root's edit out.
  const ScriptResult run = runScript("launch " + root +
                                     "\nwait\npick 0\ncommand 107\nselect Music\npick 0\ncommand 107\n"
                                     "select .\nrows\nstatus\nselect Music\nrows\nstatus\ntitle\n"
                                     "answer yes\nclose\nwait\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << "only the question; a FAT drive needs no other: " << run.describe();
  EXPECT_NE(messages[0][2].find("並び順の変更が保存されていません"), std::string::npos) << run.describe();
  EXPECT_EQ(run.records("title").at(0).at(1), "*Qelvo");
  EXPECT_EQ(run.records("closed").size(), 1u) << "the close follows the save: " << run.describe();
  const auto lists = ListsPrinted(run);
  ASSERT_EQ(lists.size(), 2u) << run.describe();

  img.unmount();
  const DiskOrder after = img.readOrder();
  ASSERT_NE(lists[0], before.at("/"));
  ASSERT_NE(lists[1], before.at("/Music/"));
  EXPECT_EQ(after.at("/"), lists[0]);
  EXPECT_EQ(after.at("/Music/"), lists[1]);
  const CheckResult check = img.check();
  EXPECT_TRUE(check.clean) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Drives, SaveOnCloseTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

class SaveOneFolderTest : public ::testing::TestWithParam<FsKind> {};

// A quick save of the selected folder while another folder has edits too:
// the reload after it would drop those, so the user is asked. Yes writes
// every folder, no the selected one alone, cancel nothing.
TEST_P(SaveOneFolderTest, EditsOutsideTheSavedFolderAreAskedAbout) {
  std::string why;
  if (!canMountImages(&why)) GTEST_SKIP() << why;
  const struct {
    const char* answer;
    bool rootWritten, musicWritten;
    const char* title;  // after the save
  } cases[] = {{"yes", true, true, "Qelvo"}, {"no", false, true, "Qelvo"}, {"cancel", false, false, "*Qelvo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    DiskOrder before;
    FatImage img = FilledDrive(GetParam(), &before);
    const std::string root = img.mountPoint().string();
    const ScriptResult run = runScript("launch " + root +
                                       "\nwait\npick 0\ncommand 107\nselect Music\npick 0\ncommand 107\n"
                                       "select .\nrows\nstatus\nselect Music\nrows\nstatus\n"
                                       "answer " + c.answer + "\ncommand 101\nwait\ntitle\n");
    ASSERT_EQ(run.exitCode(), 0) << run.describe();
    const auto messages = run.records("message");
    ASSERT_EQ(messages.size(), 1u) << "only the question: " << run.describe();
    EXPECT_NE(messages[0][2].find("ほかのフォルダにも保存されていない並び順の変更があります"), std::string::npos)
        << run.describe();
    EXPECT_EQ(run.records("title").back().at(1), c.title) << run.describe();
    const auto lists = ListsPrinted(run);
    ASSERT_GE(lists.size(), 2u) << run.describe();
    ASSERT_NE(lists[0], before.at("/"));
    ASSERT_NE(lists[1], before.at("/Music/"));

    img.unmount();
    const DiskOrder after = img.readOrder();
    EXPECT_EQ(after.at("/"), c.rootWritten ? lists[0] : before.at("/"));
    EXPECT_EQ(after.at("/Music/"), c.musicWritten ? lists[1] : before.at("/Music/"));
    const CheckResult check = img.check();
    EXPECT_TRUE(check.clean) << check.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, SaveOneFolderTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

}  // namespace
}  // namespace qelvo::test
