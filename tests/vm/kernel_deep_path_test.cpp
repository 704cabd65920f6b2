// Paths past the Windows limit on the kernel's own vfat (-o utf8) and exfat
// drivers: three folders of 80 characters (the last Japanese) with files at
// every level, loaded whole, then written by a quick save, a complete save
// and a copy, each read back on the same mount (the kernel lists the disk's
// order), on FAT by fatsort from the unmounted image, every file's bytes
// summed before and after, fsck clean on both drives.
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

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kFirst = "Artist " + std::string(73, 'x');                // 80 characters
const std::string kSecond = "Album " + std::string(74, 'y');                // 80
const std::string kThird = "深い" + Repeat("フォルダの名前", 11);               // 2 + 77 = 79, and one more
const std::string kThirdWhole = kThird + "z";                                // 80
const std::string kDeep = kFirst + "/" + kSecond + "/" + kThirdWhole;
const std::vector<std::string> kTracks = {"track a of the deepest folder.mp3", "track b of the deepest folder.mp3",
                                          "track c of the deepest folder.mp3"};

// Fills the drive, sums every file, then three runs of qelvo-script: sort
// the deepest folder by name and save quickly; sort it twice (descending) and
// save completely through the other drive; copy the whole drive to the other
// one. After each the deepest folder is listed ("Q", "F", "K" lines), at the
// end everything is summed again on fresh mounts ("SUM where md5 path").
std::string Script(const std::string& type) {
  const std::string deep = "/mnt/t/" + kDeep;
  std::string s = "set -e\nmkdir -p /mnt/t /mnt/o\nmount -t " + type + " /dev/vda /mnt/t\nmount -t " + type +
                  " /dev/vdb /mnt/o\ncd /mnt/t\necho k >keep.txt\nmkdir -p '" + kDeep + "'\n";
  s += "head -c 900 /dev/urandom >'" + kFirst + "/one.mp3'\nhead -c 1700 /dev/urandom >'" + kFirst + "/" + kSecond +
       "/two.mp3'\n";
  for (const char* n : {"c", "a", "b"})
    s += "head -c 3000 /dev/urandom >'" + kDeep + "/track " + n + " of the deepest folder.mp3'\n";
  s += "mkdir /mnt/o/copy\n";
  s += "find . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM before $(md5sum <\"$f\" | cut -c1-32) $f\"; done\n";
  s += "ls -f '" + deep + "' | sed 's|^|D\t|'\n";
  const std::string select = "select " + kDeep + "\\n";
  s += "printf 'launch /mnt/t\\nwait\\ntree\\nstatus\\n" + select + "rows\\ncommand 108\\nwait\\nrows\\nselect .\\ncommand "
       "101\\nwait\\nstatus\\n' | " QELVO_SCRIPT_PATH "\n";
  s += "ls -f '" + deep + "' | sed 's|^|Q\t|'\n";
  s += "printf 'launch /mnt/t\\nwait\\n" + select + "command 108\\nwait\\ncommand 108\\nwait\\nrows\\nselect .\\nchoose "
       "/mnt/o\\ncommand 103\\nwait\\nstatus\\n' | " QELVO_SCRIPT_PATH "\n";
  s += "ls -f '" + deep + "' | sed 's|^|F\t|'\n";
  s += "printf 'launch /mnt/t\\nwait\\nselect .\\nchoose /mnt/o/copy\\ncommand 104\\nwait\\nstatus\\n' | " QELVO_SCRIPT_PATH
       "\n";
  s += "ls -f '/mnt/o/copy/" + kDeep + "' | sed 's|^|K\t|'\n";
  s += "cd /\numount /mnt/t /mnt/o\nmount -t " + type + " /dev/vda /mnt/t\nmount -t " + type + " /dev/vdb /mnt/o\n";
  s += "cd /mnt/t\nfind . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM after $(md5sum <\"$f\" | cut -c1-32) $f\"; "
       "done\ncd /mnt/o/copy\nfind . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM copy $(md5sum <\"$f\" | "
       "cut -c1-32) $f\"; done\nls -f /mnt/o | sed 's|^|O\t|'\ncd /\numount /mnt/t /mnt/o\n";
  return s;
}

struct Parsed {
  std::map<std::string, std::vector<std::string>> listed;  // "D", "Q", "F", "K", "O" -> names
  std::map<std::string, std::map<std::string, std::string>> sums;  // where -> path -> md5
  std::vector<std::vector<std::string>> records;                   // qelvo-script's
};

Parsed Parse(const std::string& output) {
  Parsed p;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = TabFields(line);
    if (f.size() == 2 && f[0].size() == 1) {
      if (f[1] != "." && f[1] != "..") p.listed[f[0]].push_back(f[1]);
    } else if (line.rfind("SUM ", 0) == 0) {
      std::istringstream in(line.substr(4));
      std::string where, md5, path;
      in >> where >> md5;
      std::getline(in, path);
      p.sums[where][path.substr(1)] = md5;
    } else if (!f.empty() && (f[0] == "node" || f[0] == "row" || f[0] == "status" || f[0] == "message")) {
      p.records.push_back(f);
    }
  }
  return p;
}

std::vector<std::vector<std::string>> OfKind(const Parsed& p, const std::string& kind) {
  std::vector<std::vector<std::string>> found;
  for (const auto& r : p.records)
    if (r[0] == kind) found.push_back(r);
  return found;
}

class KernelDeepPathTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelDeepPathTest, LoadedWholeAndWrittenByEverySave) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  char dir[] = "/tmp/qelvo-deep-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string target = std::string(dir) + "/target.img", other = std::string(dir) + "/other.img";
  int status = -1;
  CaptureCommand("truncate -s 64M " + target + " " + other + " && " + c.mkfs + " " + target + " >/dev/null 2>&1 && " +
                     c.mkfs + " " + other + " >/dev/null 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const KernelVmResult run = RunInKernelVm({target, other}, Script(c.mountType), 300);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Parsed p = Parse(run.output);
  EXPECT_TRUE(OfKind(p, "message").empty()) << run.output;
  // The whole tree, the deepest folder's rows in the disk's order, then sorted.
  const auto nodes = OfKind(p, "node");
  ASSERT_EQ(nodes.size(), 4u) << run.output;
  EXPECT_EQ(nodes[3][1], "3");
  EXPECT_EQ(nodes[3][2], kThirdWhole);
  const std::vector<std::string> unsorted = {kTracks[2], kTracks[0], kTracks[1]};
  ASSERT_EQ(p.listed.at("D"), unsorted) << run.output;
  const auto rows = OfKind(p, "row");
  ASSERT_EQ(rows.size(), 9u) << run.output;
  std::vector<std::string> shown;
  for (const auto& r : rows) shown.push_back(r[2]);
  const std::vector<std::string> descending = {kTracks[2], kTracks[1], kTracks[0]};
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), unsorted);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 3, shown.begin() + 6), kTracks);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 6, shown.end()), descending);
  // Each save wrote the table's order, and said so.
  EXPECT_EQ(p.listed.at("Q"), kTracks);
  EXPECT_EQ(p.listed.at("F"), descending);
  EXPECT_EQ(p.listed.at("K"), descending);
  EXPECT_EQ(p.listed.at("O"), (std::vector<std::string>{"copy"})) << "the complete save's temporary folder went";
  std::vector<std::string> done;
  for (const auto& s : OfKind(p, "status"))
    if (s.size() >= 3 && s[1] == "0" && s[2].find("しました") != std::string::npos) done.push_back(s[2]);
  ASSERT_EQ(done.size(), 3u) << run.output;
  EXPECT_EQ(done[0].rfind("保存しました：", 0), 0u) << done[0];
  EXPECT_EQ(done[1].rfind("保存しました：", 0), 0u) << done[1];
  EXPECT_EQ(done[2].rfind("コピーしました：", 0), 0u) << done[2];
  // Every byte where it was, and in the copy.
  ASSERT_EQ(p.sums.at("before").size(), 6u) << run.output;
  EXPECT_EQ(p.sums.at("after"), p.sums.at("before"));
  EXPECT_EQ(p.sums.at("copy"), p.sums.at("before"));
  if (c.fatsortReads) {
    const DiskOrder onDisk = parseFatsortListing(CaptureCommand("LC_ALL=C.UTF-8 fatsort -l " + target, &status));
    EXPECT_EQ(onDisk.at("/" + kDeep + "/"), descending);
    const DiskOrder copied = parseFatsortListing(CaptureCommand("LC_ALL=C.UTF-8 fatsort -l " + other, &status));
    EXPECT_EQ(copied.at("/copy/" + kDeep + "/"), descending);
  }
  for (const std::string& image : {target, other}) {
    CaptureCommand(std::string(c.fsck) + " " + image + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << c.fsck << " " << image;
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelDeepPathTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
