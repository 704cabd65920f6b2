// Paths past the Windows limit on real FAT32 and exFAT drives: three folders
// of 80 characters with files at every level, loaded whole, sorted and
// written by a quick save, a complete save and a copy; the order read back
// from the unmounted image by fatsort -l, the images checked with fsck and
// every file's bytes compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"
#include "tests/support/tree_read.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

// A name of exactly 80 characters.
std::string Eighty(const std::string& start) { return start + std::string(80 - start.size(), start.back()); }

const std::string kFirst = Eighty("Artist with a very long name x");
const std::string kSecond = Eighty("Album with an even longer name y");
const std::string kThird = Eighty("Disc of the deepest folder z");
const std::string kDeep = kFirst + "/" + kSecond + "/" + kThird;
const std::vector<std::string> kTracks = {"track a of the deepest folder.mp3", "track b of the deepest folder.mp3",
                                          "track c of the deepest folder.mp3"};

std::string Bytes(char letter, size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(letter + i % 7);
  return bytes;
}

// Filled in this order: the deepest folder holds c, a, b on disk.
const std::vector<FillEntry> kEntries = {
    {"keep.txt", "k"},
    {kFirst + "/"},
    {kFirst + "/one.mp3", Bytes('o', 900)},
    {kFirst + "/" + kSecond + "/"},
    {kFirst + "/" + kSecond + "/two.mp3", Bytes('t', 1700)},
    {kDeep + "/"},
    {kDeep + "/" + kTracks[2], Bytes('c', 5000)},
    {kDeep + "/" + kTracks[0], Bytes('a', 3000)},
    {kDeep + "/" + kTracks[1], Bytes('b', 700)},
};

std::string Key(const std::string& folder) { return "/" + folder + "/"; }

Contents Filled() {
  Contents c;
  for (const FillEntry& e : kEntries) {
    if (e.path.back() == '/') c.folders.insert(e.path.substr(0, e.path.size() - 1));
    else c.files[e.path] = e.contents;
  }
  return c;
}

std::vector<std::string> RowNames(const std::vector<Record>& rows) {
  std::vector<std::string> names;
  for (const Record& r : rows) names.push_back(r.size() > 2 ? r[2] : "");
  return names;
}

enum class Write { Quick, Complete, Copy };

struct DeepCase {
  const char* name;
  FsKind kind;
  Write write;
};

std::ostream& operator<<(std::ostream& os, const DeepCase& c) { return os << c.name; }

class DeepPathTest : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepPathTest, LoadedWholeSortedAndWrittenInOrder) {
  REQUIRE_IMAGES();
  const DeepCase& c = GetParam();
  FatImage drive = FatImage::make(c.kind);
  drive.mount();
  drive.fill(kEntries);
  drive.unmount();
  const DiskOrder before = drive.readOrder();
  ASSERT_EQ(before.at(Key(kDeep)), (std::vector<std::string>{kTracks[2], kTracks[0], kTracks[1]}));
  drive.mount();
  FatImage other = FatImage::makeExfat();  // the temporary drive, or the copy's destination
  other.mount();
  const std::string root = drive.mountPoint().string();
  ASSERT_GT(root.size() + 1 + kDeep.size() + 1 + kTracks[0].size(), 260u);

  std::string writing = "select .\n";
  if (c.write == Write::Quick) writing += "command 101\nwait\n";
  if (c.write == Write::Complete) writing += "choose " + other.mountPoint().string() + "\ncommand 103\nwait\n";
  if (c.write == Write::Copy) writing += "choose " + other.mountPoint().string() + "\ncommand 104\nwait\n";
  const ScriptResult run = runScript("launch " + root + "\nwait\ntree\nstatus\nselect " + kDeep +
                                     "\nrows\ncommand 108\nwait\nrows\n" + writing + "status\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  EXPECT_TRUE(run.records("error").empty()) << run.describe();
  // The whole tree: the root and the three folders, each a level deeper.
  const std::vector<TreeNode> nodes = treeNodes(run);
  ASSERT_EQ(nodes.size(), 4u) << run.describe();
  EXPECT_EQ(nodes[1].text, kFirst);
  EXPECT_EQ(nodes[2].text, kSecond);
  EXPECT_EQ(nodes[3].text, kThird);
  EXPECT_EQ(nodes[3].depth, 3);
  const std::vector<Record> statuses = run.records("status");
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), (Record{"status", "0", " フォルダ数 : 4   ファイル数 : 6"})) << run.describe();
  // Its rows in the disk's order, then sorted.
  const std::vector<Record> rows = run.records("row");
  ASSERT_EQ(rows.size(), 6u) << run.describe();
  EXPECT_EQ(RowNames({rows.begin(), rows.begin() + 3}), before.at(Key(kDeep)));
  EXPECT_EQ(RowNames({rows.begin() + 3, rows.end()}), kTracks);
  EXPECT_EQ(run.records("chosen").size(), c.write == Write::Quick ? 0u : 1u) << run.describe();

  drive.unmount();
  other.unmount();
  const DiskOrder after = drive.readOrder();
  const DiskOrder written = c.write == Write::Copy ? other.readOrder() : after;
  EXPECT_EQ(written.at(Key(kDeep)), kTracks);
  if (c.write == Write::Copy) {
    EXPECT_EQ(after, before) << "the copied drive stays as it was";
  }
  // Every other folder keeps its order.
  for (const auto& [folder, names] : before)
    if (folder != Key(kDeep)) {
      EXPECT_EQ(written.at(folder), names) << folder;
    }
  const CheckResult checked = drive.check();
  EXPECT_TRUE(checked.clean) << checked.output;
  const CheckResult otherChecked = other.check();
  EXPECT_TRUE(otherChecked.clean) << otherChecked.output;

  drive.mount();
  EXPECT_EQ(ReadTree(drive.mountPoint()), Filled());
  other.mount();
  EXPECT_EQ(ReadTree(other.mountPoint()), c.write == Write::Copy ? Filled() : Contents{});
}

INSTANTIATE_TEST_SUITE_P(Drives, DeepPathTest,
                         ::testing::Values(DeepCase{"quick_exfat", FsKind::exfat, Write::Quick},
                                           DeepCase{"quick_fat32", FsKind::fat32, Write::Quick},
                                           DeepCase{"complete_exfat", FsKind::exfat, Write::Complete},
                                           DeepCase{"complete_fat32", FsKind::fat32, Write::Complete},
                                           DeepCase{"copy_exfat", FsKind::exfat, Write::Copy},
                                           DeepCase{"copy_fat32", FsKind::fat32, Write::Copy}),
                         [](const ::testing::TestParamInfo<DeepCase>& info) { return info.param.name; });

// A quick save of the whole drive cut off at points spread over its changes
// (the kill shim stops the process before the k-th change): the next start
// puts every file back in its place, the paths past MAX_PATH included.
class DeepRecoveryTest : public ::testing::TestWithParam<FsKind> {};

TEST_P(DeepRecoveryTest, AQuickSaveCutOffAnywhereIsPutRightOnTheNextStart) {
  REQUIRE_IMAGES();
  FatImage drive = FatImage::make(GetParam());
  drive.mount();
  drive.fill(kEntries);
  drive.unmount();
  const fs::path pristine = drive.folder() / "pristine.img";
  fs::copy_file(drive.image(), pristine);
  drive.mount();
  const std::string root = drive.mountPoint().string();
  const std::string save = "launch " + root + "\nwait\nselect " + kDeep + "\ncommand 108\nwait\nselect .\ncommand 101\nwait\n";
  const auto runCut = [&](const std::string& setting) {
    ScriptOptions options;
    options.env = {"LD_PRELOAD=" + std::string(QELVO_KILL_SHIM), "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
                   setting};
    return runScript(save, options);
  };
  const fs::path countFile = drive.folder() / "count";
  ASSERT_EQ(runCut("QELVO_KILL_COUNT=" + countFile.string()).exitCode(), 0);
  std::ifstream countIn(countFile);
  long total = 0;
  countIn >> total;
  ASSERT_GT(total, 20);
  int putBack = 0;  // starts that found a cut-off save and asked to put it right
  for (int j = 0; j < 6; ++j) {
    const long k = 1 + (total - 1) * j / 5;
    SCOPED_TRACE("cut before change " + std::to_string(k) + " of " + std::to_string(total));
    drive.unmount();
    fs::copy_file(pristine, drive.image(), fs::copy_options::overwrite_existing);
    drive.mount();
    EXPECT_NE(runCut("QELVO_KILL_AT=" + std::to_string(k)).exitCode(), 0) << "the save was not cut off";
    const ScriptResult again = runScript("answer yes\nlaunch " + root + "\nwait\nstatus\n");
    ASSERT_EQ(again.exitCode(), 0) << again.describe();
    for (const Record& m : again.records("message")) EXPECT_EQ(m[1], "question") << again.describe();
    putBack += again.records("message").empty() ? 0 : 1;
    EXPECT_EQ(ReadTree(drive.mountPoint()), Filled()) << again.describe();
    drive.unmount();
    const CheckResult checked = drive.check();
    EXPECT_TRUE(checked.clean) << checked.output;
    drive.mount();
  }
  EXPECT_GE(putBack, 4) << "the cuts left nothing to put right: the test proves nothing";
}

INSTANTIATE_TEST_SUITE_P(Drives, DeepRecoveryTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const ::testing::TestParamInfo<FsKind>& info) { return std::string(fsName(info.param)); });

}  // namespace
}  // namespace qelvo::test
