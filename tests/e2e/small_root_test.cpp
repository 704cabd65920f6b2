// The fixed root of FAT12 and FAT16 (512 slots), filled to several levels
// with long and short names, through fusefat: a quick save, a complete save
// through another drive and a copy of the root each end with every file in
// the root in the table's order (read from the unmounted image by fatsort,
// fsck clean, every file's bytes), or are refused before anything moves.
// The same on the kernel's vfat: tests/vm/kernel_small_root_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

enum class Save { quick, complete, copy };

struct RootCase {
  const char* name;
  FsKind kind;
  int longNames;   // "Track number 0001 long.mp3": three slots each
  int shortNames;  // "T001.MP3": two slots each through fusefat, which gives every name a long one
  Save save;
  bool fits;       // false: refused before anything moves
  int holes = 0;   // four-slot names made in front of the rest and deleted: free slots in front
};
std::ostream& operator<<(std::ostream& os, const RootCase& c) { return os << c.name; }

const RootCase kCases[] = {
    {"fat12_quick_a_third", FsKind::fat12, 50, 10, Save::quick, true},
    {"fat16_quick_450_of_512", FsKind::fat16, 150, 0, Save::quick, true},
    {"fat16_quick_mixed_496_of_512", FsKind::fat16, 130, 53, Save::quick, true},
    {"fat16_complete_450_of_512", FsKind::fat16, 150, 0, Save::complete, true},
    {"fat12_copy_450_of_512", FsKind::fat12, 150, 0, Save::copy, true},
    {"fat16_too_full_510_of_512", FsKind::fat16, 170, 0, Save::quick, false},
    {"fat16_quick_exactly_512_with_the_work_folder", FsKind::fat16, 168, 0, Save::quick, true},
    {"fat16_quick_80_free_slots_in_front", FsKind::fat16, 120, 0, Save::quick, true, 20},
    {"fat12_complete_80_free_slots_in_front", FsKind::fat12, 120, 0, Save::complete, true, 20},
};

std::string LongName(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "Track number %04d long.mp3", n);
  return name;
}

std::string ShortName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "T%03d.MP3", n);
  return name;
}

// Every file's bytes, by name, in the folder.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class SmallRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(SmallRootTest, EveryFileIsBackInTheRootInTheTablesOrderOrTheSaveIsRefused) {
  REQUIRE_IMAGES();
  const RootCase& c = GetParam();
  // Filled in reverse, so that the sort by name changes every place.
  std::vector<FillEntry> fill;
  std::vector<std::string> names;
  for (int n = c.longNames; n >= 1; --n) names.push_back(LongName(n));
  for (int n = c.shortNames; n >= 1; --n) names.push_back(ShortName(n));
  for (int n = 1; n <= c.holes; ++n) fill.push_back({"Gap " + LongName(n), "a hole to be"});
  for (const std::string& name : names) fill.push_back({name, "bytes of " + name});
  FatImage img = FatImage::makeSmallFat(c.kind);
  img.mount();
  img.fill(fill);
  for (int n = 1; n <= c.holes; ++n) fs::remove(img.mountPoint() / ("Gap " + LongName(n)));
  const std::map<std::string, std::string> before = Contents(img.mountPoint());
  img.unmount();
  const std::vector<std::string> orderBefore = img.readOrder().at("/");
  ASSERT_EQ(orderBefore, names);
  img.mount();

  FatImage other = c.save == Save::copy ? FatImage::makeSmallFat(c.kind) : FatImage::makeExfat();
  other.mount();
  const std::string root = img.mountPoint().string();
  std::string lines = "launch " + root + "\nwait\ncommand 108\nwait\nrows\n";
  if (c.save == Save::quick) lines += "command 101\nwait\nstatus\n";
  if (c.save == Save::complete) lines += "choose " + other.mountPoint().string() + "\ncommand 103\nwait\nstatus\n";
  if (c.save == Save::copy) lines += "choose " + other.mountPoint().string() + "\ncommand 104\nwait\nstatus\n";
  const ScriptResult run = runScript(lines, ScriptOptions{.timeout = std::chrono::minutes(8)});
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  std::vector<std::string> table;
  for (const Record& r : run.records("row")) table.push_back(r[2]);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    // The table sorts by name as the system compares: here case and digits agree with bytes.
    return a < b;
  });
  ASSERT_EQ(table, sorted) << run.describe();

  const std::string status = statusText(run, 0).value_or("");
  if (c.fits) {
    EXPECT_TRUE(run.records("message").empty()) << run.describe();
    EXPECT_EQ(status.rfind(c.save == Save::copy ? "コピーしました：" : "保存しました：", 0), 0u) << status;
    EXPECT_NE(status.find("読み戻して確かめました"), std::string::npos) << status;
  } else {
    const auto messages = run.records("message");
    ASSERT_EQ(messages.size(), 1u) << run.describe();
    EXPECT_EQ(messages[0][1], "warning");
    // 170 names of three slots, the work folder's two, and the three of its passing name twice.
    EXPECT_EQ(messages[0][2], root + " のディレクトリには、項目を戻す場所が足りません（必要なスロット 518、このフォルダが持てるスロット 512）　"
                                     "\\n\\n何も動かしていません　項目を減らすか、名前を短くしてから保存してください　");
  }

  img.unmount();
  other.unmount();
  const DiskOrder after = img.readOrder();
  EXPECT_EQ(after.at("/"), c.fits && c.save != Save::copy ? sorted : names);
  EXPECT_EQ(after.size(), 1u) << "no work folder is left";
  const CheckResult check = img.check();
  EXPECT_TRUE(check.clean) << check.output;
  if (c.save != Save::quick) {
    const DiskOrder written = other.readOrder();
    if (c.save == Save::copy) EXPECT_EQ(written.at("/"), sorted);
    EXPECT_EQ(written.size(), 1u) << "the temporary folder went";
    const CheckResult otherCheck = other.check();
    EXPECT_TRUE(otherCheck.clean) << otherCheck.output;
  }
  img.mount();
  EXPECT_EQ(Contents(img.mountPoint()), before);
  if (c.save == Save::copy) {
    other.mount();
    EXPECT_EQ(Contents(other.mountPoint()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Roots, SmallRootTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RootCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvo::test
