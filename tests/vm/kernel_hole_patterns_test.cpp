// Folders that keep free slots in front of their last entry, saved on the
// kernel's own vfat and exfat drivers: after a sort and a quick save each
// folder lists in the table's order, on the same mount and on a fresh one,
// read by the kernel's driver and, for FAT, by fatsort on the unmounted
// image; fsck stays clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

struct HolePattern {
  const char* name;                 // the pattern's folder below the root
  std::vector<std::string> fill;    // made in this order; a name ending in '/' is a folder
  std::vector<std::string> gone;    // deleted afterwards: the holes
  const char* sorted;               // the folder sorted by name, relative to the pattern's folder
};

const std::vector<HolePattern> kPatterns = {
    {"front", {"gone, a long name to delete.mp3", "b 曲.mp3", "a とても長い名前の曲 number one.mp3", "c.mp3"},
     {"gone, a long name to delete.mp3"}, "."},
    {"middle", {"b 曲.mp3", "deleted.mp3", "a とても長い名前の曲 number one.mp3", "c.mp3"}, {"deleted.mp3"}, "."},
    {"several",
     {"z.mp3", "x1.mp3", "y long name number two.mp3", "x2.mp3", "w.mp3", "x3 another deleted long name.mp3",
      "a very long name that needs several slots.mp3", "b.mp3"},
     {"x1.mp3", "x2.mp3", "x3 another deleted long name.mp3"}, "."},
    {"short_hole", {"d.mp3", "s.mp3", "c long long long long long name.mp3", "b.mp3", "a long long long name.mp3"},
     {"s.mp3"}, "."},
    {"japanese", {"ん.mp3", "削除.mp3", "あいうえおかきくけこさしすせそたちつてと.mp3", "い.mp3"}, {"削除.mp3"}, "."},
    // A folder holding an entry left out of the table cannot be removed: it is refilled in place.
    {"kept", {"sub/", "sub/RECYCLER/", "sub/gone.mp3", "sub/b long name in the kept folder.mp3", "sub/a.mp3"},
     {"sub/gone.mp3"}, "sub"},
};

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The VM's script: fill, make the holes, sort and save each pattern's folder
// with qelvo-script, then list every sorted folder on the same mount and on
// a fresh one. Lines: "<pattern>\t<record...>" from qelvo-script, "LIST|FRESH
// <pattern>\t<name>" from the listings.
std::string Script(const std::string& mountType) {
  std::string s = "set -e\nmkdir -p /mnt/d\nmount -t " + mountType + " /dev/vda /mnt/d\ncd /mnt/d\n";
  for (const HolePattern& p : kPatterns) {
    s += "mkdir " + Quoted(p.name) + "\n";
    for (const std::string& entry : p.fill) {
      const std::string path = std::string(p.name) + "/" + entry;
      s += entry.back() == '/' ? "mkdir " + Quoted(path) + "\n" : "echo " + Quoted(entry) + " >" + Quoted(path) + "\n";
    }
    for (const std::string& entry : p.gone) s += "rm " + Quoted(std::string(p.name) + "/" + entry) + "\n";
  }
  s += "sync\n";
  for (const HolePattern& p : kPatterns) {
    s += "printf 'launch /mnt/d/%s\\nwait\\nselect %s\\ncommand 108\\nwait\\nrows\\nselect .\\ncommand 101\\nwait\\nstatus\\n' " +
         Quoted(p.name) + " " + Quoted(p.sorted) + " | " QELVO_SCRIPT_PATH " | sed " + Quoted(std::string("s/^/") + p.name + "\t/") +
         "\n";
  }
  const auto listAll = [](const std::string& tag) {
    std::string l;
    for (const HolePattern& p : kPatterns)
      l += "ls -f " + Quoted(std::string("/mnt/d/") + p.name + "/" + p.sorted) + " | sed " +
           Quoted("s/^/" + tag + " " + p.name + "\t/") + "\n";
    return l;
  };
  s += listAll("LIST");
  s += "cd /\numount /mnt/d\nmount -t " + mountType + " /dev/vda /mnt/d\n" + listAll("FRESH") + "umount /mnt/d\n";
  return s;
}

struct Result {
  std::map<std::string, std::vector<std::string>> rows;  // pattern -> the sorted folder's rows
  std::map<std::string, std::string> status;             // pattern -> status part 0 after the save
  std::map<std::string, std::vector<std::string>> listed, fresh;
};

std::string RowName(const std::string& text) {
  if (text.size() > 4 && text.rfind("< ", 0) == 0 && text.compare(text.size() - 2, 2, " >") == 0)
    return text.substr(2, text.size() - 4);
  return text;
}

Result Parse(const std::string& output) {
  Result r;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() < 2) continue;
    const std::string& head = f[0];
    if (head.rfind("LIST ", 0) == 0 || head.rfind("FRESH ", 0) == 0) {
      const bool fresh = head[0] == 'F';
      const std::string pattern = head.substr(head.find(' ') + 1);
      if (f[1] != "." && f[1] != "..") (fresh ? r.fresh : r.listed)[pattern].push_back(f[1]);
    } else if (f.size() >= 4 && f[1] == "row") {
      r.rows[head].push_back(RowName(f[3]));
    } else if (f.size() >= 4 && f[1] == "status" && f[2] == "0") {
      r.status[head] = f[3];
    }
  }
  return r;
}

// The listing without the entries the table leaves out.
std::vector<std::string> WithoutLeftOut(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& n) { return n == "RECYCLER"; });
  return names;
}

class KernelHolePatternTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelHolePatternTest, EveryFolderTakesTheTableOrderWhateverItsHoles) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  char dir[] = "/tmp/qelvo-holes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string image = std::string(dir) + "/disk.img";
  int status = -1;
  CaptureCommand("truncate -s 64M " + image + " && " + c.mkfs + " " + image + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const KernelVmResult run = RunInKernelVm({image}, Script(c.mountType));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Result r = Parse(run.output);
  const DiskOrder onImage = c.fatsortReads ? parseFatsortListing(CaptureCommand("LC_ALL=C.UTF-8 fatsort -l " + image, &status))
                                           : DiskOrder{};
  for (const HolePattern& p : kPatterns) {
    SCOPED_TRACE(p.name);
    const std::vector<std::string>& table = r.rows.at(p.name);
    ASSERT_EQ(table.size(), p.fill.size() - p.gone.size() - (std::string(p.sorted) == "." ? 0 : 2)) << run.output;
    EXPECT_EQ(WithoutLeftOut(r.listed.at(p.name)), table) << "same mount";
    EXPECT_EQ(WithoutLeftOut(r.fresh.at(p.name)), table) << "fresh mount";
    EXPECT_EQ(r.status.at(p.name).rfind("保存しました：", 0), 0u) << r.status.at(p.name);
    if (c.fatsortReads) {
      const std::string key = std::string("/") + p.name + "/" + (std::string(p.sorted) == "." ? "" : std::string(p.sorted) + "/");
      EXPECT_EQ(WithoutLeftOut(onImage.at(key)), table) << "fatsort";
    }
  }
  CaptureCommand(std::string(c.fsck) + " " + image + " >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0) << c.fsck;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelHolePatternTest,
                         ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
