// Unsaved edits on real exFAT and FAT32: saving them first when the window
// closes (the question's "yes" writes the whole table, then the window
// closes by itself), a save of one folder that keeps the other folders'
// edits, and the tree's open folders and selection kept through sorts,
// saves and reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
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
  REQUIRE_IMAGES();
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

// The edited rows of the folder PATH as the list shows them after selecting it.
std::vector<std::string> RowsOf(const ScriptResult& run, size_t list) {
  const auto lists = ListsPrinted(run);
  return list < lists.size() ? lists[list] : std::vector<std::string>{};
}

// A quick save of the selected folder while another folder has edits too:
// no question; the saved folder alone is written and read again, the other
// folder's edit stays in the list, still unsaved, and a later save of it
// writes it.
TEST_P(SaveOneFolderTest, EditsOutsideTheSavedFolderStayUnsaved) {
  std::string why;
  if (!canMountImages(&why)) GTEST_SKIP() << why;
  DiskOrder before;
  FatImage img = FilledDrive(GetParam(), &before);
  const std::string root = img.mountPoint().string();
  // Lists: 0 the edited root, 1 the edited Music, 2 the root after Music's save, 3 Music then.
  const ScriptResult run = runScript("launch " + root +
                                     "\nwait\npick 0\ncommand 107\nselect Music\npick 0\ncommand 107\n"
                                     "select .\nrows\nstatus\nselect Music\nrows\nstatus\n"
                                     "command 101\nwait\ntitle\ntree\nselect .\nrows\nstatus\nselect Music\nrows\nstatus\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  EXPECT_TRUE(run.records("message").empty()) << "no question: " << run.describe();
  EXPECT_EQ(run.records("title").back().at(1), "*Qelvo") << "the root's edit is still unsaved: " << run.describe();
  const auto nodes = treeNodes(run);
  ASSERT_FALSE(nodes.empty());
  for (const TreeNode& node : nodes) EXPECT_EQ(node.selected(), node.text == "Music") << node.text << run.describe();
  const auto edited = RowsOf(run, 0);
  ASSERT_NE(edited, before.at("/"));
  ASSERT_NE(RowsOf(run, 1), before.at("/Music/"));
  EXPECT_EQ(RowsOf(run, 2), edited) << "the root's order as the user left it: " << run.describe();
  // The driver's own listing of Music after its save (exfat-fuse lists its
  // in-memory order): the same entries, read again.
  auto saved = RowsOf(run, 3), wanted = RowsOf(run, 1);
  std::sort(saved.begin(), saved.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(saved, wanted) << run.describe();

  img.unmount();
  const DiskOrder afterOne = img.readOrder();
  EXPECT_EQ(afterOne.at("/"), before.at("/")) << "only Music was saved";
  EXPECT_EQ(afterOne.at("/Music/"), RowsOf(run, 1));
  CheckResult check = img.check();
  EXPECT_TRUE(check.clean) << check.output;

  // The root's edit, kept through Music's save, is written by the root's own save.
  img.mount();
  const ScriptResult second = runScript("launch " + root +
                                        "\nwait\npick 0\ncommand 107\nselect .\nrows\nstatus\n"
                                        "select Music\npick 0\ncommand 107\ncommand 101\nwait\n"
                                        "select .\ncommand 101\nwait\ntitle\n");
  ASSERT_EQ(second.exitCode(), 0) << second.describe();
  EXPECT_TRUE(second.records("message").empty()) << second.describe();
  EXPECT_EQ(second.records("title").back().at(1), "Qelvo") << second.describe();
  const auto rootEdited = RowsOf(second, 0);
  img.unmount();
  const DiskOrder afterTwo = img.readOrder();
  EXPECT_EQ(afterTwo.at("/"), rootEdited);
  EXPECT_NE(afterTwo.at("/Music/"), afterOne.at("/Music/")) << "Music's second edit was saved too";
  check = img.check();
  EXPECT_TRUE(check.clean) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Drives, SaveOneFolderTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

// Which folders are open and which is selected, by name.
std::map<std::string, std::string> TreeFlags(const std::vector<TreeNode>& nodes, size_t first, size_t count) {
  std::map<std::string, std::string> flags;
  for (size_t k = first; k < first + count && k < nodes.size(); ++k) flags[nodes[k].text] = nodes[k].flags;
  return flags;
}

class TreeStateTest : public ::testing::TestWithParam<FsKind> {};

// The folders the user opened stay open and no other opens, and the
// selection stays, across a sort, a batch sort, a save and a reload.
TEST_P(TreeStateTest, OpenFoldersAndSelectionAreKept) {
  std::string why;
  if (!canMountImages(&why)) GTEST_SKIP() << why;
  FatImage img = FatImage::make(GetParam());
  img.mount();
  img.fill({{"C/"}, {"C/b.mp3", "b"}, {"C/a.mp3", "a"}, {"B/"}, {"B/B1/"}, {"B/B1/x.txt", "x"}, {"A/"}, {"A/A1/"},
            {"A/A1/A2/"}, {"A/A1/A2/y.txt", "y"}, {"A/z.txt", "z"}});
  img.unmount();
  img.mount();
  const std::string root = img.mountPoint().string();
  const ScriptResult run = runScript("launch " + root +
                                     "\nwait\nexpand A\nselect .\ncommand 108\nwait\ntree\n"
                                     "command 110\nwait\ntree\n"
                                     "select C\npick 0\ncommand 107\ncommand 101\nwait\ntree\n"
                                     "answer no\ncommand 102\nwait\ntree\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const auto nodes = treeNodes(run);
  const size_t perTree = 7;  // the root, A, A1, A2, B, B1, C
  ASSERT_EQ(nodes.size(), 4 * perTree) << run.describe();
  const std::string rootName = nodes[0].text;
  const std::map<std::string, std::string> openRootSelected{{rootName, "es"}, {"A", "e"}, {"A1", "-"}, {"A2", "-"},
                                                            {"B", "-"},       {"B1", "-"}, {"C", "-"}};
  std::map<std::string, std::string> openCSelected = openRootSelected;
  openCSelected[rootName] = "e";
  openCSelected["C"] = "s";
  EXPECT_EQ(TreeFlags(nodes, 0, perTree), openRootSelected) << "after the sort: " << run.describe();
  EXPECT_EQ(nodes[1].text, "A") << "the sort ran: " << run.describe();
  EXPECT_EQ(TreeFlags(nodes, perTree, perTree), openRootSelected) << "after the batch sort: " << run.describe();
  EXPECT_EQ(TreeFlags(nodes, 2 * perTree, perTree), openCSelected) << "after the save: " << run.describe();
  EXPECT_EQ(TreeFlags(nodes, 3 * perTree, perTree), openCSelected) << "after the reload: " << run.describe();
  img.unmount();
  const CheckResult check = img.check();
  EXPECT_TRUE(check.clean) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Drives, TreeStateTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

}  // namespace
}  // namespace qelvo::test
