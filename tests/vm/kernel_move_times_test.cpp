// What a move within the drive does to a file's modification time and FAT
// attributes on the kernel's own vfat (-o utf8) and exfat drivers, read from
// the images themselves (tests/vm/entry_stamps.py), not through a driver:
// files moved out to another folder and back with mv keep both, as the file
// services answer for these drivers; and a quick save, which then neither
// reads nor puts back a file's time and attributes, leaves them as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

// Name -> the FAT attributes given on vfat (this kernel's exfat takes none
// through the ioctl: its files keep the archive bit they are made with).
const std::vector<std::pair<std::string, int>> kFiles = {
    {"plain.mp3", 0x00}, {"ro.mp3", 0x01},  {"hidden.mp3", 0x02},
    {"system.mp3", 0x04}, {"archive.mp3", 0x20}, {"日本の曲 number one.mp3", 0x27}};

// M's files are moved out to W and back by mv, S's by a quick save; vdb
// receives the image as it was before either.
std::string Script(const KernelDriver& driver) {
  const std::string mount = std::string("mount -t ") + driver.mountType + " /dev/vda /mnt/t\n";
  std::string s = "set -e\nmkdir -p /mnt/t\n" + mount + "cd /mnt/t\nmkdir M S W\n";
  for (const auto& [name, bits] : kFiles)
    for (const char* folder : {"M", "S"}) {
      const std::string path = std::string(folder) + "/" + name;
      s += "echo '" + name + "' >'" + path + "'\ntouch -d '2001-02-03 04:05:06' '" + path + "'\n";
      if (std::string(driver.name) == "vfat")
        s += "python3 -c \"import fcntl, os, struct, sys\nfd = os.open(sys.argv[1], os.O_RDONLY)\n"
             "fcntl.ioctl(fd, 0x40047211, struct.pack('I', int(sys.argv[2])))\" '" + path + "' " +
             std::to_string(bits) + "\n";
    }
  s += "cd /\numount /mnt/t\ncat /dev/vda >/dev/vdb\n" + mount;
  s += "for f in /mnt/t/M/*; do mv \"$f\" /mnt/t/W/; done\nfor f in /mnt/t/W/*; do mv \"$f\" /mnt/t/M/; done\n";
  s += "printf 'launch /mnt/t\\nwait\\nselect S\\ncommand 108\\nwait\\ncommand 101\\nwait\\nstatus\\n' | " QELVO_SCRIPT_PATH
       "\numount /mnt/t\n";
  return s;
}

// The year of a stamp entry_stamps.py prints (FAT: its date; exFAT: its timestamp).
int YearOf(const std::string& stamp) {
  const unsigned long first = std::stoul(stamp.substr(0, stamp.find(':')), nullptr, 16);
  return 1980 + static_cast<int>(stamp.find(':') == 4 ? first >> 9 : first >> 25);
}

// folder -> name -> (attributes, modification stamp), from the image.
using Stamps = std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>>;

Stamps ReadStamps(const std::string& image) {
  int status = -1;
  const std::string out = CaptureCommand("python3 " QELVO_SOURCE_DIR "/tests/vm/entry_stamps.py " + image + " /M /S", &status);
  EXPECT_EQ(status, 0) << out;
  Stamps stamps;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = TabFields(line);
    if (f.size() == 5 && f[0] == "STAMP") stamps[f[1]][f[2]] = {f[3], f[4]};
  }
  return stamps;
}

class KernelMoveTimesTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelMoveTimesTest, MovedAndQuicklySavedFilesKeepTimesAndAttributes) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  char dir[] = "/tmp/qelvo-move-times-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string after = std::string(dir) + "/after.img", before = std::string(dir) + "/before.img";
  int status = -1;
  CaptureCommand("truncate -s 64M " + after + " " + before + " && " + c.mkfs + " " + after + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const KernelVmResult run = RunInKernelVm({after, before}, Script(c), 240);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("status\t0\t保存しました"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("message\t"), std::string::npos) << run.output;

  const Stamps was = ReadStamps(before), is = ReadStamps(after);
  for (const char* folder : {"/M", "/S"}) {
    ASSERT_EQ(was.count(folder), 1u) << folder;
    ASSERT_EQ(was.at(folder).size(), kFiles.size()) << folder;
    for (const auto& [name, bits] : kFiles) {
      SCOPED_TRACE(std::string(folder) + "/" + name);
      // The setting took: the check below compares what differs from file to file.
      char wanted[3];
      std::snprintf(wanted, sizeof wanted, "%02x", std::string(c.name) == "vfat" ? bits : 0x20);
      EXPECT_EQ(was.at(folder).at(name).first, wanted);
      EXPECT_EQ(YearOf(was.at(folder).at(name).second), 2001) << was.at(folder).at(name).second;
      EXPECT_EQ(is.at(folder).at(name), was.at(folder).at(name));
    }
  }
  CaptureCommand(std::string(c.fsck) + " " + after + " >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0) << c.fsck;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelMoveTimesTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
