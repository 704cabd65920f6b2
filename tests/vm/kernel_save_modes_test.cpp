// Batch sort, complete save and copy on the kernel's own vfat (-o utf8) and
// exfat drivers, with Japanese long names and holes left by deleted files:
// every folder lists in the table's order on a fresh mount (and, on FAT, as
// fatsort reads the unmounted image), every file keeps its bytes, and fsck
// stays clean on both drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

// The folders whose order is checked, relative to the drive's root; the
// copy holds Music's subtree.
const std::vector<std::string> kFolders = {".", "Music", "Music/Disc 2"};

// Fills the target, deletes two files to leave holes, sums every file, runs
// the batch sort, the complete save (its temporary folder on the other
// drive) and the copy of Music, then lists on a fresh mount and sums again.
// Lines: "ROWS <folder>\t<name>" (the table), "T <folder>\t<name>" (the
// target's listing), "C <folder>\t<name>" (the copy's), "SUM <where> <md5> <path>",
// and qelvo-script's own records.
std::string Script(const std::string& type) {
  std::string s = "set -e\nmkdir -p /mnt/t /mnt/o\nmount -t " + type + " /dev/vda /mnt/t\nmount -t " + type +
                  " /dev/vdb /mnt/o\ncd /mnt/t\n";
  s += "echo z >z.txt\nmkdir Music\nfor n in 'b 曲.mp3' deleted.mp3 'a とても長い名前の曲 number one.mp3' c.mp3; do "
       "echo \"$n\" >\"Music/$n\"; done\nmkdir 'Music/Disc 2'\n"
       "for n in '2 二.mp3' 'gone, a long name.mp3' '1 一の曲.mp3'; do echo \"$n\" >\"Music/Disc 2/$n\"; done\n"
       "echo a >a.txt\nrm Music/deleted.mp3 'Music/Disc 2/gone, a long name.mp3'\nmkdir /mnt/o/copy\n";
  // Old times on everything, deepest first; on vfat FAT attributes too (the
  // kernel's ioctl, from the host's python).
  s += "find . -depth | while read -r f; do touch -h -d '2001-02-03 04:05:06' \"$f\"; done\n";
  if (type.rfind("vfat", 0) == 0)
    s += "python3 -c \"import fcntl, os, struct, sys\nfor path, bits in (('z.txt', 2), ('a.txt', 1), ('Music/Disc 2', 6)):\n"
         "  fd = os.open(path, os.O_RDONLY)\n  fcntl.ioctl(fd, 0x40047211, struct.pack('I', bits | (0x10 if os.path.isdir(path) else 0x20)))\n"
         "  os.close(fd)\"\n";
  s += "find . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM before $(md5sum <\"$f\" | cut -c1-32) $f\"; done\n";
  s += "find . -mindepth 1 | LC_ALL=C sort | while read -r f; do echo \"TIME before $(stat -c %Y \"$f\") $f\"; done\n";
  std::string lines = "launch /mnt/t\\nwait\\nselect .\\ncommand 110\\nwait\\n";
  for (const std::string& f : kFolders) lines += "select " + f + "\\nrows\\nstatus\\n";
  lines += "select .\\nchoose /mnt/o\\ncommand 103\\nwait\\nstatus\\nselect Music\\nchoose /mnt/o/copy\\ncommand 104\\nwait\\nstatus\\n";
  s += "printf '" + lines + "' | " QELVO_SCRIPT_PATH "\ncd /\numount /mnt/t /mnt/o\n";
  s += "mount -t " + type + " /dev/vda /mnt/t\nmount -t " + type + " /dev/vdb /mnt/o\n";
  for (const std::string& f : kFolders) s += "ls -f '/mnt/t/" + f + "' | sed 's|^|T " + f + "\t|'\n";
  s += "ls -f /mnt/o | sed 's|^|O .\t|'\n";
  for (const std::string& f : {std::string("."), std::string("Disc 2")})
    s += "ls -f '/mnt/o/copy/" + f + "' | sed 's|^|C " + f + "\t|'\n";
  s += "cd /mnt/t\nfind . -mindepth 1 | LC_ALL=C sort | while read -r f; do echo \"TIME after $(stat -c %Y \"$f\") $f\"; done\n";
  s += "cd /mnt/o/copy\nfind . -mindepth 1 | LC_ALL=C sort | while read -r f; do echo \"TIME copy $(stat -c %Y \"$f\") ./Music/${f#./}\"; done\n";
  s += "cd /mnt/t\nfind . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM after $(md5sum <\"$f\" | cut -c1-32) $f\"; "
       "done\ncd /mnt/o/copy\nfind . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM copy $(md5sum <\"$f\" | "
       "cut -c1-32) ./Music/${f#./}\"; done\ncd /\numount /mnt/t /mnt/o\n";
  return s;
}

struct Parsed {
  std::map<std::string, std::vector<std::string>> table, target, copy, other;
  std::map<std::string, std::string> before, after, copied;  // path -> md5
  std::map<std::string, std::string> timesBefore, timesAfter, timesCopied;  // path -> seconds
  std::vector<std::string> statuses;                          // status part 0 after each save
  std::vector<std::string> messages;
};

Parsed Parse(const std::string& output) {
  Parsed p;
  size_t listed = 0;  // the folder the next rows belong to
  std::vector<std::string> rows;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = TabFields(line);
    if (f.empty()) continue;
    if (f[0] == "row" && f.size() >= 3) {
      std::string name = f[2];
      if (name.rfind("< ", 0) == 0) name = name.substr(2, name.size() - 4);
      rows.push_back(name);
    } else if (f[0] == "status" && f.size() >= 2 && f[1] == "1" && listed < kFolders.size()) {
      p.table[kFolders[listed++]] = rows;
      rows.clear();
    } else if (f[0] == "status" && f.size() >= 3 && f[1] == "0" && listed == kFolders.size()) {
      p.statuses.push_back(f[2]);
    } else if (f[0] == "message" && f.size() >= 3) {
      p.messages.push_back(f[1] + " " + f[2]);
    } else if (f.size() == 2 && (f[0].rfind("T ", 0) == 0 || f[0].rfind("C ", 0) == 0 || f[0].rfind("O ", 0) == 0)) {
      if (f[1] == "." || f[1] == "..") continue;
      auto& into = f[0][0] == 'T' ? p.target : f[0][0] == 'C' ? p.copy : p.other;
      into[f[0].substr(2)].push_back(f[1]);
    } else if (line.rfind("SUM ", 0) == 0 || line.rfind("TIME ", 0) == 0) {
      const bool sum = line[0] == 'S';
      std::istringstream in(line.substr(sum ? 4 : 5));
      std::string where, value, path;
      in >> where >> value;
      std::getline(in, path);
      auto& into = sum ? (where == "before" ? p.before : where == "after" ? p.after : p.copied)
                       : (where == "before" ? p.timesBefore : where == "after" ? p.timesAfter : p.timesCopied);
      into[path.substr(1)] = value;
    }
  }
  return p;
}

class KernelSaveModesTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelSaveModesTest, BatchSortCompleteSaveAndCopyWriteTheTableOrder) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  char dir[] = "/tmp/qelvo-modes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string target = std::string(dir) + "/target.img", other = std::string(dir) + "/other.img";
  int status = -1;
  CaptureCommand("truncate -s 64M " + target + " " + other + " && " + c.mkfs + " " + target + " >/dev/null 2>&1 && " + c.mkfs +
              " " + other + " >/dev/null 2>&1",
          &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const KernelVmResult run = RunInKernelVm({target, other}, Script(c.mountType), 300);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Parsed p = Parse(run.output);
  EXPECT_TRUE(p.messages.empty()) << run.output;
  ASSERT_EQ(p.table.size(), kFolders.size()) << run.output;
  EXPECT_EQ(p.table.at("Music").front(), "a とても長い名前の曲 number one.mp3") << "the batch sort ran";
  for (const std::string& f : kFolders) EXPECT_EQ(p.target.at(f), p.table.at(f)) << f;
  EXPECT_EQ(p.copy.at("."), p.table.at("Music"));
  EXPECT_EQ(p.copy.at("Disc 2"), p.table.at("Music/Disc 2"));
  EXPECT_EQ(p.other.at("."), (std::vector<std::string>{"copy"})) << "the complete save's temporary folder went";
  ASSERT_EQ(p.statuses.size(), 2u) << run.output;
  EXPECT_EQ(p.statuses[0], "保存しました：9 項目（フォルダ 2）、3 個のフォルダの並び順を読み戻して確かめました");
  EXPECT_EQ(p.statuses[1], "コピーしました：6 項目（フォルダ 1）、2 個のフォルダの並び順を読み戻して確かめました");
  EXPECT_EQ(p.after, p.before);
  std::map<std::string, std::string> music;
  for (const auto& [path, md5] : p.before)
    if (path.rfind("./Music/", 0) == 0) music[path] = md5;
  EXPECT_EQ(p.copied, music);
  // Times kept through the complete save and the copy (FAT keeps even seconds).
  ASSERT_EQ(p.timesBefore.count("./Music/Disc 2"), 1u) << run.output;
  EXPECT_EQ(p.timesBefore.at("./Music/Disc 2"), "981173106") << "the old times took";
  EXPECT_EQ(p.timesAfter, p.timesBefore);
  std::map<std::string, std::string> musicTimes;
  for (const auto& [path, seconds] : p.timesBefore)
    if (path.rfind("./Music/", 0) == 0) musicTimes[path] = seconds;
  EXPECT_EQ(p.timesCopied, musicTimes);
  if (c.fatsortReads) {
    const DiskOrder onDisk = parseFatsortListing(CaptureCommand("LC_ALL=C.UTF-8 fatsort -l " + target, &status));
    EXPECT_EQ(onDisk.at("/"), p.table.at("."));
    EXPECT_EQ(onDisk.at("/Music/"), p.table.at("Music"));
    EXPECT_EQ(onDisk.at("/Music/Disc 2/"), p.table.at("Music/Disc 2"));
  }
  if (c.fatsortReads) {
    // The FAT attributes, read from the unmounted images by mtools.
    const struct {
      std::string image, path, attributes;
    } kept[] = {{target, "::/z.txt", "H"}, {target, "::/a.txt", "R"}, {target, "::/Music/Disc 2", "HS"},
                {other, "::/copy/Disc 2", "HS"}};
    for (const auto& k : kept) {
      std::string shown = CaptureCommand("MTOOLS_SKIP_CHECK=1 mattrib -i " + k.image + " '" + k.path + "' 2>&1", &status);
      shown = shown.substr(0, shown.find(':'));
      std::string letters;
      for (char ch : shown)
        if (ch == 'R' || ch == 'H' || ch == 'S') letters += ch;
      std::sort(letters.begin(), letters.end());
      std::string wanted = k.attributes;
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(letters, wanted) << k.path << ": " << shown;
    }
  }
  for (const std::string& image : {target, other}) {
    CaptureCommand(std::string(c.fsck) + " " + image + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << c.fsck << " " << image;
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelSaveModesTest,
                         ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
