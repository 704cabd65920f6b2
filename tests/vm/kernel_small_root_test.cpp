// The fixed root of FAT12 and FAT16 (512 slots) on the kernel's own vfat,
// filled to several levels with long, short and Japanese names: a quick
// save, a complete save through another drive and a copy of the root each
// end with every file in the root in the table's order (on a fresh mount
// and as fatsort reads the unmounted image; fsck clean; every file's bytes),
// or are refused before anything moves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

// The mode picks three things that must agree: the commands Script() sends, the format of the
// second drive and the order the test expects in the root.
enum class Save { quick, complete, copy };

// Slots needed are 3 × longNames + 3 × japaneseNames + shortNames. The mixed case gives 3 × 125 +
// 3 × 5 + 110 = 500.
struct RootCase {
  const char* name;
  int fatBits;
  int longNames;      // "Track number 0001 long.mp3": three slots each
  int japaneseNames;  // "曲 001 とても長い名前の歌.mp3": three slots each
  int shortNames;     // "T001.MP3": one slot each, stored without a long name
  Save save;
  // False means that the save must stop with one warning and leave the root in the order it was
  // filled.
  bool fits;
  int holes = 0;  // four-slot names made in front of the rest and deleted: free slots in front
};
// googletest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const RootCase& c) { return os << c.name; }

// The work folder takes 8 slots more while a quick save runs, going by the 518 in the warning for
// 510 slots of files. So 168 long names just fit (504 + 8 = 512) and 170 do not (510 + 8 = 518).
const RootCase kCases[] = {
    {"fat12_quick_300_of_512", 12, 100, 0, 0, Save::quick, true},
    {"fat16_quick_450_of_512", 16, 150, 0, 0, Save::quick, true},
    {"fat16_quick_mixed_500_of_512", 16, 125, 5, 110, Save::quick, true},
    {"fat16_complete_450_of_512", 16, 145, 5, 0, Save::complete, true},
    {"fat12_copy_450_of_512", 12, 150, 0, 0, Save::copy, true},
    {"fat16_too_full_510_of_512", 16, 170, 0, 0, Save::quick, false},
    {"fat16_quick_exactly_512_with_the_work_folder", 16, 168, 0, 0, Save::quick, true},
    {"fat16_quick_80_free_slots_in_front", 16, 120, 0, 0, Save::quick, true, 20},
};

// The format must take exactly one int. The result is cut at 95 bytes, which the longest format
// used here, the echo line for a gap file, stays well below.
std::string Numbered(const char* format, int n) {
  char name[96];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// In reverse, so that the sort by name changes every place.
std::vector<std::string> FillNames(const RootCase& c) {
  std::vector<std::string> names;
  // The order of this list is the order in which the files are created, and so the order the root
  // must still have where a save moves nothing.
  for (int n = c.longNames; n >= 1; --n) names.push_back(Numbered("Track number %04d long.mp3", n));
  for (int n = c.japaneseNames; n >= 1; --n) names.push_back(Numbered("曲 %03d とても長い名前の歌.mp3", n));
  for (int n = c.shortNames; n >= 1; --n) names.push_back(Numbered("T%03d.MP3", n));
  return names;
}

// Builds the shell script for the VM, with the target as vda and the other drive as vdb. Parse()
// reads what it prints: the rows, status and message records, "T" and "O" lines with the names in
// the two roots, and "SUM" lines with a checksum per file before, after and in the copy.
std::string Script(const RootCase& c) {
  std::string s = "set -e\nmkdir -p /mnt/t /mnt/o\nmount -t vfat -o utf8 /dev/vda /mnt/t\n";
  // The file system named here has to match mkfsOther in the test. For a copy, the second drive
  // has the same 512-slot root as the first, so the copied files must fit there too.
  s += std::string("mount -t ") + (c.save == Save::complete ? "exfat" : "vfat -o utf8") + " /dev/vdb /mnt/o\ncd /mnt/t\n";
  // A gap name has 30 characters, which take three long-name slots of 13 characters and one short
  // entry. Twenty of them free 80 slots.
  for (int n = 1; n <= c.holes; ++n) s += Numbered("echo gap >'Gap Track number %04d long.mp3'\n", n);
  for (const std::string& name : FillNames(c)) s += "echo 'bytes of " + name + "' >'" + name + "'\n";
  // Deleted only after the other files are written, or those would fill the free slots in front.
  if (c.holes > 0) s += "rm -f Gap*\n";
  s += "sync\nfind . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM before $(md5sum <\"$f\" | cut -c1-32) $f\"; done\n";
  // The rows are asked for after the sort and before the save, so they hold the order that the
  // save has to write. The doubled backslashes leave \n for the shell's printf to turn into line
  // ends.
  std::string lines = "launch /mnt/t\\nwait\\ncommand 108\\nwait\\nrows\\n";
  if (c.save == Save::quick) lines += "command 101\\nwait\\nstatus\\n";
  if (c.save == Save::complete) lines += "choose /mnt/o\\ncommand 103\\nwait\\nstatus\\n";
  if (c.save == Save::copy) lines += "choose /mnt/o\\ncommand 104\\nwait\\nstatus\\n";
  // The shell has to leave /mnt/t first, since a working directory inside a mount keeps it busy.
  s += "printf '" + lines + "' | " QELVO_SCRIPT_PATH "\ncd /\numount /mnt/t /mnt/o\n";
  // After the new mount the listing comes from the drive and not from cached entries; ls -f keeps
  // the order of the directory.
  s += "mount -t vfat -o utf8 /dev/vda /mnt/t\nls -f /mnt/t | sed 's|^|T\t|'\n";
  s += "cd /mnt/t\nfind . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM after $(md5sum <\"$f\" | cut -c1-32) $f\"; done\n";
  s += std::string("cd /\nmount -t ") + (c.save == Save::complete ? "exfat" : "vfat -o utf8") + " /dev/vdb /mnt/o\n";
  s += "ls -f /mnt/o | sed 's|^|O\t|'\ncd /mnt/o\n";
  s += "find . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM copy $(md5sum <\"$f\" | cut -c1-32) $f\"; done\n";
  s += "cd /\numount /mnt/t /mnt/o\n";
  return s;
}

struct Parsed {
  std::vector<std::string> table, target, other, messages;
  std::string status;
  std::map<std::string, std::string> before, after, copied;
};

// Sorts the mixed output into fields by the first word of each line; lines of other kinds are
// passed over.
Parsed Parse(const std::string& output) {
  Parsed p;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = TabFields(line);
    if (f.empty()) continue;
    if (f[0] == "row" && f.size() >= 3) p.table.push_back(f[2]);
    // A later status replaces an earlier one, so the result of the save is what remains.
    if (f[0] == "status" && f.size() >= 3 && f[1] == "0") p.status = f[2];
    if (f[0] == "message" && f.size() >= 3) p.messages.push_back(f[1] + " " + f[2]);
    if ((f[0] == "T" || f[0] == "O") && f.size() == 2 && f[1] != "." && f[1] != "..")
      (f[0] == "T" ? p.target : p.other).push_back(f[1]);
    // These lines are split at spaces, not tabs. The path is the rest of the line, because names
    // contain spaces, and substr(1) drops the space left in front of it.
    if (line.rfind("SUM ", 0) == 0) {
      std::istringstream sum(line.substr(4));
      std::string where, md5, path;
      sum >> where >> md5;
      std::getline(sum, path);
      (where == "before" ? p.before : where == "after" ? p.after : p.copied)[path.substr(1)] = md5;
    }
  }
  return p;
}

class KernelSmallRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(KernelSmallRootTest, EveryFileIsBackInTheRootInTheTablesOrderOrTheSaveIsRefused) {
  REQUIRE_KERNEL_VM();
  const RootCase& c = GetParam();
  char dir[] = "/tmp/qelvo-smallroot-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string target = std::string(dir) + "/target.img", other = std::string(dir) + "/other.img";
  const std::string mkfsTarget = "mkfs.fat -F " + std::to_string(c.fatBits) + " -r 512 ";
  const std::string mkfsOther = c.save == Save::complete ? "mkfs.exfat " : mkfsTarget;
  int status = -1;
  // FAT12 ends below 4085 clusters and FAT16 starts there, so the two need images of different
  // sizes.
  CaptureCommand("truncate -s " + std::string(c.fatBits == 12 ? "16M " : "64M ") + target + " " + other + " && " +
                     mkfsTarget + target + " >/dev/null 2>&1 && " + mkfsOther + other + " >/dev/null 2>&1",
                 &status);
  ASSERT_EQ(status, 0);

  const KernelVmResult run = RunInKernelVm({target, other}, Script(c), 420);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Parsed p = Parse(run.output);
  const std::vector<std::string> filled = FillNames(c);
  ASSERT_EQ(p.table.size(), filled.size()) << run.output;
  // If the table still had the fill order, the order checks below would pass without the save
  // having changed anything.
  EXPECT_NE(p.table, filled) << "the sort by name ran";
  EXPECT_EQ(p.after, p.before) << "every file keeps its bytes";
  ASSERT_EQ(p.before.size(), filled.size()) << run.output;
  const std::string root = "/mnt/t";
  if (c.fits) {
    EXPECT_TRUE(p.messages.empty()) << run.output;
    EXPECT_EQ(p.status.rfind(c.save == Save::copy ? "コピーしました：" : "保存しました：", 0), 0u) << p.status;
    EXPECT_NE(p.status.find("読み戻して確かめました"), std::string::npos) << p.status;
  } else {
    ASSERT_EQ(p.messages.size(), 1u) << run.output;
    EXPECT_EQ(p.messages[0], "warning " + root +
                                 " のディレクトリには、項目を戻す場所が足りません（必要なスロット 518、このフォルダが持てるスロット 512）　"
                                 "\\n\\n何も動かしていません　項目を減らすか、名前を短くしてから保存してください　");
  }
  // A copy only reads the root and a refused save moves nothing, so both leave the fill order.
  const std::vector<std::string>& wanted = c.fits && c.save != Save::copy ? p.table : filled;
  EXPECT_EQ(p.target, wanted) << "the root on a fresh mount";
  const DiskOrder onDisk = parseFatsortListing(CaptureCommand("LC_ALL=C.UTF-8 fatsort -l " + target, &status));
  EXPECT_EQ(onDisk.at("/"), wanted) << "the root as fatsort reads it";
  // The fill makes no folders, so the root is the only directory fatsort may list.
  EXPECT_EQ(onDisk.size(), 1u) << "no work folder is left";
  if (c.save == Save::copy) {
    EXPECT_EQ(p.other, p.table) << "the copy's root";
    EXPECT_EQ(p.copied, p.before);
    const DiskOrder copied = parseFatsortListing(CaptureCommand("LC_ALL=C.UTF-8 fatsort -l " + other, &status));
    EXPECT_EQ(copied.at("/"), p.table);
  } else if (c.save == Save::complete) {
    EXPECT_TRUE(p.other.empty()) << "the temporary folder went";
  }
  for (const std::string& image : {target, other}) {
    // Only the second drive of a complete save is exFAT. With -n the checkers report without
    // repairing.
    const char* fsck = c.save == Save::complete && image == other ? "fsck.exfat -n " : "fsck.fat -n ";
    const std::string report = CaptureCommand(fsck + image + " 2>&1", &status);
    EXPECT_EQ(status, 0) << image << "\n" << report;
  }
  std::filesystem::remove_all(dir);
}

// Each case name becomes part of a test name, so it must be unique and use only ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Roots, KernelSmallRootTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RootCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qelvo::test
