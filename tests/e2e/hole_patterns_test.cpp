// Folders that keep free slots in front of their last entry, saved on FAT32
// through fusefat (ASCII names: fusefat makes no others): after a sort and a
// quick save each folder lists in the table's order, read from the unmounted
// image by fatsort; fsck stays clean and every file keeps its bytes. The same
// patterns with long and Japanese names run on the kernel's drivers in
// tests/vm/kernel_hole_patterns_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

struct FusePattern {
  const char* name;
  std::vector<std::string> fill;  // below the pattern's folder; '/' ends a folder
  std::vector<std::string> gone;
  const char* sorted;  // the folder sorted by name, relative to the pattern's folder
};
std::ostream& operator<<(std::ostream& os, const FusePattern& p) { return os << p.name; }

const FusePattern kFusePatterns[] = {
    {"front", {"gone_a_long_name_to_delete.mp3", "b.mp3", "a_much_longer_track_name_one.mp3", "c.mp3"},
     {"gone_a_long_name_to_delete.mp3"}, "."},
    {"middle", {"b.mp3", "deleted.mp3", "a_long_name_number_one.mp3", "c.mp3"}, {"deleted.mp3"}, "."},
    {"several",
     {"z.mp3", "x1.mp3", "y_long_name_number_two.mp3", "x2.mp3", "w.mp3", "x3_another_deleted_long_name.mp3",
      "a_very_long_name_that_needs_several_slots.mp3", "b.mp3"},
     {"x1.mp3", "x2.mp3", "x3_another_deleted_long_name.mp3"}, "."},
    {"kept", {"sub/", "sub/RECYCLER/", "sub/gone.mp3", "sub/b_long_name_in_the_kept_folder.mp3", "sub/a.mp3"},
     {"sub/gone.mp3"}, "sub"},
};

class FuseHolePatternTest : public ::testing::TestWithParam<FusePattern> {};

TEST_P(FuseHolePatternTest, TheFolderTakesTheTableOrder) {
  REQUIRE_IMAGES();
  const FusePattern& p = GetParam();
  std::vector<FillEntry> entries = {{"P/"}};
  for (const std::string& e : p.fill) entries.push_back({"P/" + e, e.back() == '/' ? "" : e});
  FatImage img = FatImage::makeFat32();
  img.mount();
  img.fill(entries);
  for (const std::string& e : p.gone) fs::remove(img.mountPoint() / "P" / e);
  img.unmount();
  img.mount();

  const std::string sorted = std::string(p.sorted) == "." ? "P" : "P/" + std::string(p.sorted);
  const ScriptResult run = runScript("launch " + img.mountPoint().string() + "\nwait\nselect " + sorted +
                                     "\ncommand 108\nwait\nrows\nselect P\ncommand 101\nwait\nstatus\n");
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  std::vector<std::string> table;
  for (const Record& r : run.records("row")) {
    std::string name = r[2];
    if (name.rfind("< ", 0) == 0) name = name.substr(2, name.size() - 4);
    table.push_back(name);
  }
  ASSERT_FALSE(table.empty()) << run.describe();
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  EXPECT_EQ(statusText(run, 0).value_or("").rfind("保存しました：", 0), 0u) << run.describe();

  img.unmount();
  std::vector<std::string> onDisk = img.readOrder().at("/" + sorted + "/");
  std::erase_if(onDisk, [](const std::string& n) { return n == "RECYCLER"; });
  EXPECT_EQ(onDisk, table);
  const CheckResult check = img.check();
  EXPECT_TRUE(check.clean) << check.output;
  img.mount();
  for (const std::string& e : p.fill) {
    if (e.back() == '/' || std::find(p.gone.begin(), p.gone.end(), e) != p.gone.end()) continue;
    std::ifstream in(img.mountPoint() / "P" / e);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), e);
  }
}

INSTANTIATE_TEST_SUITE_P(Holes, FuseHolePatternTest, ::testing::ValuesIn(kFusePatterns),
                         [](const ::testing::TestParamInfo<FusePattern>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
