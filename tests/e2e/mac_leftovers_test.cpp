// What a Mac leaves on a stick, on real exFAT and FAT32 drives: the load
// marks exactly the AppleDouble files, Finder stores and root folders (never
// a file or folder that only has such a name), command 130 removes them after
// one question and nothing else, and a failed delete is named and loses
// nothing. The disk is read back after unmounting, every other file compared
// byte for byte, and fsck must stay clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/in_process.h"
#include "tests/support/fat_image.h"
#include "tests/support/fault_fs.h"
#include "tests/support/mac_stick.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"
#include "tests/support/tree_read.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

std::vector<FillEntry> Entries() {
  std::vector<FillEntry> entries;
  for (const Planted& p : kStick) entries.push_back(p.entry);
  return entries;
}

// ---- what the disk holds

// What was planted, less the leftovers when they are gone.
Contents Expected(bool leftoversGone) {
  Contents c;
  for (const auto& p : kStick) {
    if (leftoversGone && p.leftover) continue;
    std::string path = p.entry.path;
    if (path.back() == '/') {
      path.pop_back();
      c.folders.insert(path);
    } else {
      c.files[path] = p.entry.contents;
    }
  }
  return c;
}

// The on-disk order less the leftovers: what stays keeps its place.
DiskOrder WithoutLeftovers(DiskOrder order) {
  std::set<std::string> gone;
  for (const auto& p : kStick) {
    if (!p.leftover) continue;
    std::string path = p.entry.path;
    if (path.back() == '/') path.pop_back();
    gone.insert("/" + path);
  }
  DiskOrder kept;
  for (const auto& [folder, names] : order) {
    const std::string bare = folder == "/" ? "" : folder.substr(0, folder.size() - 1);
    if (gone.count(bare)) continue;
    if (bare.rfind("/.Trashes/", 0) == 0 || bare.rfind("/.Spotlight-V100/", 0) == 0) continue;
    for (const std::string& name : names)
      if (!gone.count(bare + "/" + name)) kept[folder].push_back(name);
    if (!kept.count(folder)) kept[folder] = {};
  }
  return kept;
}

void ExpectClean(const FatImage& img) {
  const CheckResult r = img.check();
  EXPECT_TRUE(r.clean) << img.image() << "\n" << r.output;
}

// Filled, then mounted afresh: a load's table then holds the disk's order
// (exfat-fuse lists what it changed newest first until it is remounted).
FatImage MakeStick(FsKind kind) {
  FatImage img = FatImage::make(kind);
  img.mount();
  img.fill(Entries());
  img.unmount();
  img.mount();
  return img;
}

std::string MenuState(const std::vector<Record>& menu, const std::string& command) {
  std::string state;
  for (const Record& r : menu)
    if (r.size() == 3 && r[1] == command) state = r[2];
  return state;
}

std::string LastStatus(const ScriptResult& run) { return statusText(run, 0).value_or("<none>"); }

// What the question says the leftovers are.
const std::string kWhatTheyAre =
    "「._」で始まる AppleDouble ファイル、.DS_Store と、ドライブ直下の .Trashes、.fseventsd、.Spotlight-V100、.TemporaryItems です　フォルダは中身ごと削除します　";

const std::string kQuestion =
    "Macの不要ファイル（ファイル " + std::to_string(kLeftoverFiles) + " 個、フォルダ " +
    std::to_string(kLeftoverFolders) + " 個とその中身、合計 " +
    std::to_string((LeftoverBytes() + 1023) / 1024) + " KB）を削除しますか？　\\n\\n" + kWhatTheyAre;

// ==== the load tells, command 130 removes after a yes

class MacLeftoverTest : public ::testing::TestWithParam<FsKind> {};

TEST_P(MacLeftoverTest, NoLeavesTheDiskAsItWasAndYesRemovesExactlyTheLeftovers) {
  REQUIRE_IMAGES();
  FatImage img = MakeStick(GetParam());
  img.unmount();
  const DiskOrder before = img.readOrder();
  img.mount();
  const std::string root = img.mountPoint().string();

  const ScriptResult no = runScript("launch " + root + "\nwait\nstatus\nmenu\nanswer no\ncommand 130\nwait\nmenu\n");
  ASSERT_EQ(no.exitCode(), 0) << no.describe();
  const auto menus = no.records("menu");
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(MenuState(menus, "130"), "enabled") << no.describe();
  const auto messages = no.records("message");
  ASSERT_EQ(messages.size(), 1u) << no.describe();
  EXPECT_EQ(messages[0][1], "question");
  EXPECT_EQ(messages[0][2], kQuestion);
  EXPECT_NE(LastStatus(no).find("Mac不要 : " + std::to_string(kLeftoverFiles + kLeftoverFolders)),
            std::string::npos)
      << LastStatus(no);
  EXPECT_EQ(ReadTree(img.mountPoint()), Expected(false)) << "after no";

  const ScriptResult yes = runScript("launch " + root +
                                     "\nwait\nanswer yes\ncommand 130\nwait\nstatus\nmenu\ntree\nselect Music\nrows\n");
  ASSERT_EQ(yes.exitCode(), 0) << yes.describe();
  EXPECT_EQ(LastStatus(yes), "Mac不要ファイル " + std::to_string(kLeftoverFiles) + " 個とフォルダ " +
                                std::to_string(kLeftoverFolders) + " 個を削除しました");
  EXPECT_EQ(MenuState(yes.records("menu"), "130"), "greyed");
  // The tree and the list follow without a reload: no root folder, no leftover row.
  std::vector<std::string> folders;
  for (const TreeNode& node : treeNodes(yes)) folders.push_back(node.text);
  EXPECT_EQ(std::set<std::string>(folders.begin() + 1, folders.end()),
            (std::set<std::string>{"Music", "Album A", "Album B", ".DS_Store", "Album C", ".Trashes"}));
  EXPECT_EQ(std::count(folders.begin(), folders.end(), ".Trashes"), 1) << "only the user's, below the root";
  std::set<std::string> rows;
  for (const ListRow& row : listRows(yes)) rows.insert(row.col0);
  EXPECT_EQ(rows, (std::set<std::string>{"< Album A >", "< Album B >", "< Album C >", "< .Trashes >",
                                         "._notes.txt", "._short"}));

  EXPECT_EQ(ReadTree(img.mountPoint()), Expected(true)) << "after yes";
  img.unmount();
  EXPECT_EQ(img.readOrder(), WithoutLeftovers(before));
  ExpectClean(img);
}

// No and Cancel would both leave everything: the question offers Yes and
// No only, so a Cancel is not among its answers and the box answers No.
TEST_P(MacLeftoverTest, TheQuestionOffersYesAndNoOnly) {
  REQUIRE_IMAGES();
  FatImage img = MakeStick(GetParam());
  img.unmount();
  const DiskOrder before = img.readOrder();
  img.mount();
  const ScriptResult run =
      runScript("launch " + img.mountPoint().string() + "\nwait\nanswer cancel\ncommand 130\nwait\nmenu\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const auto answers = run.records("answer");
  ASSERT_EQ(answers.size(), 1u) << run.describe();
  EXPECT_EQ(answers[0][1], "no") << run.describe();
  EXPECT_EQ(MenuState(run.records("menu"), "130"), "enabled") << "nothing removed: " << run.describe();
  img.unmount();
  EXPECT_EQ(img.readOrder(), before);
}

INSTANTIATE_TEST_SUITE_P(Drives, MacLeftoverTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const ::testing::TestParamInfo<FsKind>& info) { return std::string(fsName(info.param)); });

// A folder target holds no drive root: its own ".Trashes" is the user's, its
// AppleDouble files and Finder stores are still the Mac's.
TEST(MacLeftoverFolderTarget, OnlyFilesGoAndNoFolderOfTheUser) {
  REQUIRE_IMAGES();
  FatImage img = MakeStick(FsKind::exfat);
  const ScriptResult run =
      runScript("launch " + img.mountPoint().string() + "/Music\nwait\nstatus\nanswer yes\ncommand 130\nwait\nstatus\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const auto statuses = run.records("status");
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_NE(messages[0][2].find("ファイル 7 個、フォルダ 0 個"), std::string::npos) << messages[0][2];
  EXPECT_EQ(LastStatus(run), "Mac不要ファイル 7 個を削除しました");
  Contents expected = Expected(true);
  for (const auto& p : kStick) {
    if (p.entry.path.rfind("Music/", 0) == 0) continue;
    std::string path = p.entry.path;
    if (path.back() == '/') {
      path.pop_back();
      expected.folders.insert(path);
    } else {
      expected.files[path] = p.entry.contents;
    }
  }
  EXPECT_EQ(ReadTree(img.mountPoint()), expected);
  img.unmount();
  ExpectClean(img);
}

// ==== the complete save's question names them beside the system folders

struct CompleteCase {
  const char* name;
  std::string answer;
  bool removed;
};

std::ostream& operator<<(std::ostream& os, const CompleteCase& c) { return os << c.name; }

class MacLeftoverCompleteSaveTest : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(MacLeftoverCompleteSaveTest, AskedWithTheSystemFoldersAndRemovedOnlyAfterYes) {
  REQUIRE_IMAGES();
  const CompleteCase& c = GetParam();
  FatImage img = MakeStick(FsKind::exfat);
  img.fill({{"Recycled/"}, {"Recycled/INFO2", "info"}});
  // The picker is cancelled: what is asked before it is all that runs.
  const ScriptResult run = runScript("launch " + img.mountPoint().string() + "\nwait\nanswer " + c.answer +
                                     "\nchoose cancel\ncommand 103\nwait\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  const auto messages = run.records("message");
  ASSERT_EQ(messages.size(), 1u) << run.describe();
  EXPECT_EQ(messages[0][2], "「Recycled」と「System Volume Information」、" + kQuestion.substr(0, kQuestion.find("を削除")) +
                                "を削除しますか？　");
  EXPECT_EQ(run.records("picker").size(), c.answer == "cancel" ? 0u : 1u) << run.describe();
  Contents expected = Expected(c.removed);
  if (!c.removed) {
    expected.folders.insert("Recycled");
    expected.files["Recycled/INFO2"] = "info";
  }
  EXPECT_EQ(ReadTree(img.mountPoint()), expected);
  img.unmount();
  ExpectClean(img);
}

INSTANTIATE_TEST_SUITE_P(Answers, MacLeftoverCompleteSaveTest,
                         ::testing::Values(CompleteCase{"yes", "yes", true}, CompleteCase{"no", "no", false},
                                           CompleteCase{"cancel", "cancel", false}),
                         [](const ::testing::TestParamInfo<CompleteCase>& info) { return info.param.name; });

// ==== a failed delete is named, and nothing else is lost

struct FailureCase {
  const char* name;
  FsOperation op;
  int k;  // the k-th call of op fails (the load makes none of these calls)
  FsError reason;
  std::string entry;   // the leftover named, relative to the root
  std::string words;   // the reason as the message gives it
  bool goesOn;         // the other leftovers still go
  int filesGone;       // -1: every leftover file but the one named
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

std::set<std::string> RowNames(const std::vector<std::vector<std::string>>& rows) {
  std::set<std::string> names;
  for (const auto& row : rows) names.insert(row[2]);
  return names;
}

class MacLeftoverFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MacLeftoverFailureTest, TheEntryAndTheReasonAreNamedAndNothingElseIsLost) {
  REQUIRE_IMAGES();
  const FailureCase& c = GetParam();
  FatImage img = MakeStick(FsKind::exfat);
  const std::string root = img.mountPoint().string();
  InstallFaultInjector();
  FailCallWith(c.op, c.k, c.reason);
  // The removal goes from the end of the table: the root's .DS_Store, then
  // .TemporaryItems, then .Spotlight-V100 with what it holds, ...
  const InProcessRun run = RunScriptInProcess("launch " + root +
                                              "\nwait\nanswer yes\ncommand 130\nwait\nstatus\nmenu\nrows\n");
  RemoveFaultInjector();
  ASSERT_EQ(run.status, 0) << run.Text();

  const auto messages = run.Records("message");
  ASSERT_EQ(messages.size(), 2u) << run.Text();
  EXPECT_EQ(messages[1][1], "error");
  const std::string& text = messages[1][2];
  EXPECT_EQ(text.rfind(root + "/" + c.entry + " を削除できませんでした　" + c.words, 0), 0u) << text;
  EXPECT_EQ(text.find("残りには手を付けていません") != std::string::npos, !c.goesOn) << text;
  std::string state;
  for (const auto& m : run.Records("menu"))
    if (m.size() == 3 && m[1] == "130") state = m[2];
  EXPECT_EQ(state, "enabled") << "what failed is still offered";

  // Every file that is no leftover is there with its bytes; a leftover is
  // either gone or whole.
  const Contents now = ReadTree(img.mountPoint());
  for (const auto& [path, bytes] : Expected(true).files) {
    ASSERT_TRUE(now.files.count(path)) << path;
    EXPECT_EQ(now.files.at(path), bytes) << path;
  }
  int gone = 0;
  for (const auto& [path, bytes] : Expected(false).files) {
    if (!now.files.count(path)) {
      ++gone;
    } else {
      EXPECT_EQ(now.files.at(path), bytes) << path;
    }
  }
  EXPECT_TRUE(fs::exists(img.mountPoint() / c.entry)) << c.entry;
  EXPECT_EQ(gone, c.filesGone < 0 ? LeftoverFileCount() - 1 : c.filesGone);

  // The table agrees with the disk: a fresh load lists the same in the root.
  const InProcessRun reloaded = RunScriptInProcess("launch " + root + "\nwait\nrows\n");
  EXPECT_EQ(RowNames(run.Records("row")), RowNames(reloaded.Records("row"))) << run.Text() << reloaded.Text();
  img.unmount();
  ExpectClean(img);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, MacLeftoverFailureTest,
    ::testing::Values(
        FailureCase{"read_only_entry", FsOperation::DeleteOneFile, 1, FsError::ReadOnly, ".DS_Store",
                    "読み取り専用か、アクセスが拒否されました", true, -1},
        FailureCase{"drive_gone", FsOperation::DeleteOneFile, 1, FsError::Gone, ".DS_Store",
                    "ドライブが見つかりません", false, 0},
        FailureCase{"unexplained", FsOperation::DeleteOneFile, 1, FsError::Other, ".DS_Store", "", false, 0},
        // store.db went before its folder refused: it leaves the table too.
        FailureCase{"inside_a_root_folder", FsOperation::RemoveFolder, 2, FsError::Other, ".Spotlight-V100", "",
                    false, 2}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvo::test
