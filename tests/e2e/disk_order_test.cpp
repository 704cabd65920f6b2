// The order shown is the disk's, also where the driver lists its own:
// exfat-fuse lists each changed folder newest first, so the order is read
// from the device behind the mount. Loaded, sorted, saved and loaded again
// through qelvo-script, each listing checked against fatsort -l on the
// unmounted image and against the driver's own listing.
#include <dirent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

// The driver's own listing of a folder, "." and ".." left out.
std::vector<std::string> DriverListing(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::string RowName(const std::string& text) {
  if (text.size() > 4 && text.rfind("< ", 0) == 0 && text.compare(text.size() - 2, 2, " >") == 0)
    return text.substr(2, text.size() - 4);
  return text;
}

// The lists printed by "select FOLDER", "rows", "status" for each folder, in turn.
DiskOrder Lists(const ScriptResult& run, const std::vector<std::string>& folders, size_t from = 0) {
  DiskOrder order;
  std::vector<std::string> current;
  size_t next = 0;
  size_t seen = 0;
  for (const std::string& line : run.lines) {
    const Record r = splitTabs(line);
    if (r[0] == "row" && r.size() == 5) current.push_back(RowName(r[2]));
    if (r[0] != "status" || r.size() < 2 || r[1] != "1") continue;
    if (seen++ >= from && next < folders.size())
      order[folders[next] == "." ? "/" : "/" + folders[next] + "/"] = current;
    if (seen > from) ++next;
    current.clear();
  }
  return order;
}

std::string ListEach(const std::vector<std::string>& folders) {
  std::string lines;
  for (const std::string& folder : folders) lines += "select " + folder + "\nrows\nstatus\n";
  return lines;
}

std::vector<std::string> Reversed(std::vector<std::string> names) { return {names.rbegin(), names.rend()}; }

struct DriverCase {
  const char* name;
  FsKind kind;
  bool driverListsNewestFirst;  // exfat-fuse: its listing after changes is not the disk's
};

std::ostream& operator<<(std::ostream& os, const DriverCase& c) { return os << c.name; }

class DiskOrderTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(DiskOrderTest, TheLoadAndTheReadBackShowTheDisksOrder) {
  REQUIRE_IMAGES();
  const DriverCase& c = GetParam();
  FatImage img = FatImage::make(c.kind);
  img.mount();
  // Made in this order: neither by name nor folders first.
  img.fill({{"Zeta/"}, {"b.mp3", "b"}, {"Alpha/"}, {"a.mp3", "a"}, {"Zeta/2.mp3", "2"}, {"Zeta/1.mp3", "1"},
            {"Zeta/Inner/"}, {"c.mp3", "c"}});
  const std::string root = img.mountPoint().string();
  const std::vector<std::string> folders = {".", "Zeta"};
  const std::vector<std::string> made = {"Zeta", "b.mp3", "Alpha", "a.mp3", "c.mp3"};
  const std::vector<std::string> madeInZeta = {"2.mp3", "1.mp3", "Inner"};
  ASSERT_EQ(DriverListing(root), c.driverListsNewestFirst ? Reversed(made) : made) << "what the driver shows";

  // Loaded: the disk's order; the root and Zeta sorted by name (108) and
  // saved (101): read back; loaded again: the sorted order.
  const ScriptResult run = runScript("launch " + root + "\nwait\n" + ListEach(folders) +
                                     "select .\ncommand 108\nwait\nselect Zeta\ncommand 108\nwait\n" +
                                     "select .\ncommand 101\nwait\nstatus\n" +
                                     "launch " + root + "\nwait\n" + ListEach(folders));
  ASSERT_EQ(run.exitCode(), 0) << run.describe();
  EXPECT_TRUE(run.records("message").empty()) << run.describe();
  const DiskOrder loaded = Lists(run, folders);
  EXPECT_EQ(loaded.at("/"), made) << run.describe();
  EXPECT_EQ(loaded.at("/Zeta/"), madeInZeta);

  const DiskOrder reloaded = Lists(run, folders, folders.size() + 1);  // after the save's own status
  const std::vector<std::string> sorted = {"a.mp3", "b.mp3", "c.mp3", "Alpha", "Zeta"};
  const std::vector<std::string> sortedZeta = {"1.mp3", "2.mp3", "Inner"};
  EXPECT_EQ(reloaded.at("/"), sorted) << run.describe();
  EXPECT_EQ(reloaded.at("/Zeta/"), sortedZeta);
  std::string saved;
  for (const Record& r : run.records("status"))
    if (r.size() > 2 && r[1] == "0" && r[2].rfind("保存しました", 0) == 0) saved = r[2];
  EXPECT_EQ(saved, "保存しました：8 項目（フォルダ 3）、4 個のフォルダの並び順を読み戻して確かめました")
      << run.describe();
  if (c.driverListsNewestFirst)
    EXPECT_EQ(DriverListing(root), Reversed(sorted)) << "the driver's own listing is not what was shown";
  else
    EXPECT_EQ(DriverListing(root), sorted);

  img.unmount();
  const DiskOrder disk = img.readOrder();
  EXPECT_EQ(disk.at("/"), sorted);
  EXPECT_EQ(disk.at("/Zeta/"), sortedZeta);
  const CheckResult check = img.check();
  EXPECT_TRUE(check.clean) << check.output;
}

const DriverCase kDrivers[] = {
    {"exfat_fuse", FsKind::exfat, true},
    {"fusefat", FsKind::fat32, false},
};

INSTANTIATE_TEST_SUITE_P(Drivers, DiskOrderTest, ::testing::ValuesIn(kDrivers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
