// Loading a real FAT32 or exFAT drive through qelvo-script: the tree, the
// list and the status bar must follow the directories' on-disk order, as an
// independent reader (fatsort -l on the unmounted image) reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

struct LoadCase {
  const char* name;
  FsKind kind;
  bool quotedWithSlash;  // launch "MP/" rather than MP: both must load MP
  std::vector<FillEntry> entries;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

// Created in this order, which is neither alphabetical nor folders first.
const LoadCase kCases[] = {
    {"exfat_unicode", FsKind::exfat, true,
     {{"Zeta/"},
      {"日本語フォルダ/"},
      {"b.txt", "hello"},
      {"Alpha/"},
      {"日本語フォルダ/曲 02.mp3", "not a tag"},
      {"日本語フォルダ/曲 01.mp3"},
      {"日本語フォルダ/サブ/"},
      {"Zeta/Ünïcödé 🎵/"},
      {"Zeta/a.txt"},
      {"Zeta/Ünïcödé 🎵/深い/"},
      {"Cafe\u0301/"},  // decomposed: must come back byte for byte
      {"ミュージック.mp3", "x"},
      {"a b c/"}}},
    {"fat32_ascii", FsKind::fat32, false,
     {{"Zeta/"},
      {"mid/"},
      {"b.txt", "hello"},
      {"Alpha/"},
      {"mid/02.mp3", "x"},
      {"mid/01.mp3"},
      {"mid/sub/"},
      {"Zeta/deep/"},
      {"Zeta/deep/x.txt"},
      {"Zeta/deep/inner/"},
      {"a b c/"}}},
};

std::set<std::string> filledFolders(const std::vector<FillEntry>& entries) {
  std::set<std::string> folders{"/"};
  for (const FillEntry& e : entries)
    if (e.path.back() == '/') folders.insert("/" + e.path);
  return folders;
}

std::set<std::string> listedFolders(const DiskOrder& order) {
  std::set<std::string> folders;
  for (const auto& entry : order) folders.insert(entry.first);
  return folders;
}

class LoadFatTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFatTest, TreeListAndStatusFollowDiskOrder) {
  REQUIRE_IMAGES();
  const LoadCase& c = GetParam();

  FatImage img = FatImage::make(c.kind);
  img.mount();
  img.fill(c.entries);
  img.unmount();

  // The reader's view is the truth; prove it saw the whole filled tree, in an
  // order that a sorting program would not reproduce.
  const DiskOrder disk = img.readOrder();
  ASSERT_EQ(listedFolders(disk), filledFolders(c.entries));
  ASSERT_FALSE(std::is_sorted(disk.at("/").begin(), disk.at("/").end()));
  const CheckResult fresh = img.check();
  ASSERT_TRUE(fresh.clean) << fresh.output;

  img.mount();
  const std::string root = img.mountPoint().string();
  const std::string target = c.quotedWithSlash ? "\"" + root + "/\"" : root;
  const ScriptResult run = runScript("launch " + target + "\nwait\ntree\nstatus\nrows\n");
  img.unmount();
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  EXPECT_TRUE(run.records("message").empty()) << run.describe();

  // Tree: every folder in pre-order, siblings in on-disk order; the root
  // named by its path, expanded and the only one selected.
  const std::vector<TreeNode> nodes = treeNodes(run);
  ASSERT_FALSE(nodes.empty()) << run.describe();
  std::vector<std::pair<int, std::string>> expectedTree = folderPreorder(disk);
  expectedTree.front().second = root;
  std::vector<std::pair<int, std::string>> shownTree;
  for (const TreeNode& n : nodes) shownTree.emplace_back(n.depth, n.text);
  EXPECT_EQ(shownTree, expectedTree) << run.describe();
  EXPECT_TRUE(nodes.front().expanded()) << nodes.front().flags;
  EXPECT_TRUE(nodes.front().selected()) << nodes.front().flags;
  EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](const TreeNode& n) { return n.selected(); }), 1);

  // List: the root's direct children in on-disk order, folders in angle brackets.
  const std::vector<std::string>& rootNames = disk.at("/");
  std::vector<std::string> expectedRows;
  for (const std::string& name : rootNames)
    expectedRows.push_back(disk.contains("/" + name + "/") ? "< " + name + " >" : name);
  const std::vector<ListRow> rows = listRows(run);
  std::vector<std::string> shownRows;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].index, static_cast<int>(i));
    shownRows.push_back(rows[i].col0);
  }
  EXPECT_EQ(shownRows, expectedRows) << run.describe();

  // Status bar: counts of the whole drive (the root among the folders), and of the list.
  EXPECT_EQ(statusText(run, 0), " フォルダ数 : " + std::to_string(folderCount(disk)) +
                                    "   ファイル数 : " + std::to_string(fileCount(disk)));
  EXPECT_EQ(statusText(run, 1), " アイテム数 : " + std::to_string(rootNames.size()) + "   選択アイテム数 : 0");

  // Loading reads only.
  EXPECT_EQ(img.readOrder(), disk);
  const CheckResult after = img.check();
  EXPECT_TRUE(after.clean) << after.output;
}

INSTANTIATE_TEST_SUITE_P(Images, LoadFatTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvo::test
