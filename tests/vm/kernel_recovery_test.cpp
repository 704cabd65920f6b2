// A complete save on the kernel's own vfat (-o utf8) and exfat drivers,
// killed while it removed the originals (every copy whole on the other
// drive); before the next start another program changes one of the
// originals still there. Told yes, the next start keeps that file, the newer
// one, in place of its older copy, and puts every other file back with its
// bytes: no work folder or journal left, both drives clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

constexpr char kChanged[] = "./Album/track 3.mp3";
constexpr char kNewer[] = "retagged by another program";

std::string Script(const KernelDriver& c) {
  const std::string mount = "mount -t " + std::string(c.mountType);
  std::string s = "set -e\nmkdir -p /mnt/t /mnt/o\n" + mount + " /dev/vda /mnt/t\ncd /mnt/t\n";
  s += "echo b >'b root.txt'\nmkdir Album\n";
  s += "for n in 7 3 1 9 5 2 8 4 6 0; do echo \"track $n\" >\"Album/track $n.mp3\"; done\necho a >'a root.txt'\n";
  s += "cd /\numount /mnt/t\ndd if=/dev/vda of=/dev/vdc bs=1M 2>/dev/null\nsync\n";
  s += mount + " /dev/vda /mnt/t\n" + mount + " /dev/vdb /mnt/o\n";
  s += "sums() { (cd /mnt/t && find . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM $1 $(md5sum <\"$f\" | cut -c1-32) $f\"; done); }\n";
  s += "save() { printf 'launch /mnt/t\\nwait\\nselect Album\\ncommand 108\\nwait\\nchoose /mnt/o\\ncommand 103\\nwait\\n' | env LD_PRELOAD=" QELVO_KILL_SHIM
       " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \"$@\" " QELVO_SCRIPT_PATH " >/dev/null 2>&1; }\n";
  s += "sums BEFORE\nsave QELVO_KILL_TRACE=/mnt/trace\n";
  // The second removal of an original: the first has gone, the others are there.
  s += "k=$(awk '$2 == \"unlink\" && $3 ~ \"^/mnt/t/\" && $0 !~ /Qelvo_tmp/ { print $1 }' /mnt/trace | sed -n 2p)\n";
  s += "echo \"KILLAT $k\"\n";
  s += "umount /mnt/t\ndd if=/dev/vdc of=/dev/vda bs=1M 2>/dev/null\nsync\n" + mount + " /dev/vda /mnt/t\n";
  s += "rm -rf /mnt/o/Qelvo_tmp /mnt/o/Qelvo_tmp.journal\n";
  s += "save QELVO_KILL_AT=$k || true\n";
  s += "f='/mnt/t/Album/track 3.mp3'\ntest -f \"$f\"\nrecorded=$(stat -c %Y \"$f\")\nsleep 3\n";
  s += "echo '" + std::string(kNewer) + "' >\"$f\"\n";
  s += "printf 'answer yes\\nlaunch /mnt/t\\nwait\\nstatus\\n' | " QELVO_SCRIPT_PATH " | sed 's|^|REC |'\n";
  s += "sums AFTER\necho \"TIMES $recorded $(stat -c %Y \"$f\")\"\n";
  s += "find /mnt/t /mnt/o -name 'Qelvo_tmp*' | sed 's|^|LEFT |'\ncd /\numount /mnt/t /mnt/o\n";
  s += "for d in vda vdb; do if " + std::string(c.fsck) + " /dev/$d >/mnt/fsck 2>&1; then echo \"FSCK $d ok\"; "
       "else echo \"FSCK $d bad\"; sed 's|^|FSCKOUT |' /mnt/fsck; fi; done\n";
  return s;
}

class KernelRecoveryTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelRecoveryTest, AnOriginalChangedAfterTheCutIsKept) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  char dir[] = "/tmp/qelvo-recovery-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string target = std::string(dir) + "/target.img", other = std::string(dir) + "/other.img",
                    pristine = std::string(dir) + "/pristine.img";
  int status = -1;
  CaptureCommand("truncate -s 40M " + target + " " + other + " " + pristine + " && " + c.mkfs + " " + target +
                     " >/dev/null 2>&1 && " + c.mkfs + " " + other + " >/dev/null 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const KernelVmResult run = RunInKernelVm({target, other, pristine}, Script(c), 300);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::map<std::string, std::map<std::string, std::string>> sums;  // BEFORE, AFTER: path -> md5
  long recorded = 0, now = 0;
  std::string left, fsck;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "SUM") {
      std::string where, md5, path;
      in >> where >> md5;
      std::getline(in, path);
      sums[where][path.substr(1)] = md5;
    } else if (word == "TIMES") {
      in >> recorded >> now;
    } else if (word == "LEFT") {
      left += line + "\n";
    } else if (word == "FSCK" || word == "FSCKOUT") {
      if (line.find(" ok") == std::string::npos) fsck += line + "\n";
    }
  }
  ASSERT_EQ(sums["BEFORE"].size(), 12u) << run.output;
  std::map<std::string, std::string> wanted = sums["BEFORE"];
  const std::string newerSum =
      CaptureCommand("printf '%s\\n' '" + std::string(kNewer) + "' | md5sum | cut -c1-32", &status).substr(0, 32);
  wanted[kChanged] = newerSum;
  EXPECT_EQ(sums["AFTER"], wanted) << run.output;
  EXPECT_GE(now - recorded, 2) << "the newer file was given its old time back";
  EXPECT_EQ(left, "") << "traces of the save are left";
  EXPECT_EQ(fsck, "") << run.output;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelRecoveryTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
