// The VM rig itself: what a script prints and its status come back, a guest
// failure is reported as one, and the disks are the images, in order, written
// by the kernel's own drivers and readable on the host afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

struct ScriptCase {
  const char* script;
  int exitCode;
  const char* output;  // must appear in the output
};

TEST(KernelVm, ScriptStatusAndOutputComeBack) {
  REQUIRE_KERNEL_VM();
  const ScriptCase cases[] = {
      {"echo out; echo err >&2; exit 3\n", 3, "out\nerr\n"},
      // The kernel's own drivers, not the host's, and the chroot is the host's /.
      {"grep -w vfat /proc/filesystems && grep -w exfat /proc/filesystems && test -x /usr/bin/ls\n", 0,
       "\tvfat\n\texfat\n"},
      {"cd /; echo started; echo c > /proc/sysrq-trigger; echo survived\n", 125, "guest kernel panic"},
  };
  for (const ScriptCase& c : cases) {
    const KernelVmResult r = RunInKernelVm({}, c.script);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.script << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << c.script << r.output;
    EXPECT_EQ(r.output.find("survived"), std::string::npos) << r.output;
  }
}

TEST(KernelVm, DisksAreTheImagesInOrderAndReadableOnTheHost) {
  REQUIRE_KERNEL_VM();
  char dir[] = "/tmp/qelvo-kernel-vm-test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fat = std::string(dir) + "/fat.img";
  const std::string exfat = std::string(dir) + "/exfat.img";
  int status = -1;
  CaptureCommand("truncate -s 64M " + fat + " " + exfat + " && mkfs.fat -F 32 " + fat + " >/dev/null && mkfs.exfat " +
              exfat + " >/dev/null 2>&1",
          &status);
  ASSERT_EQ(status, 0) << "mkfs.fat / mkfs.exfat";

  const KernelVmResult r = RunInKernelVm({fat, exfat},
                                         "set -e\n"
                                         "mkdir -p /mnt/a /mnt/b\n"
                                         "mount -t vfat -o utf8 /dev/vda /mnt/a\n"
                                         "mount -t exfat /dev/vdb /mnt/b\n"
                                         "for n in 'z 曲.mp3' gone.mp3 'a.mp3'; do echo x >\"/mnt/a/$n\"; done\n"
                                         "for n in 'y.mp3' gone.mp3 'b 曲.mp3'; do echo x >\"/mnt/b/$n\"; done\n"
                                         "rm /mnt/a/gone.mp3 /mnt/b/gone.mp3\n"
                                         "umount /mnt/a /mnt/b\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;

  struct Expect {
    std::string image;
    std::string listing;  // the root folder as fatsort -l lists it, in on-disk order
    std::string fsck;
  };
  const Expect expects[] = {
      {fat, "z 曲.mp3\na.mp3\n", "fsck.fat -n"},
      {exfat, "y.mp3\nb 曲.mp3\n", "fsck.exfat -n"},
  };
  for (const Expect& e : expects) {
    const std::string listing =
        CaptureCommand("LC_ALL=C.UTF-8 fatsort -l " + e.image + " 2>/dev/null | sed -n '/^\\/$/,/^$/p' | sed '1d;/^$/d'",
                &status);
    EXPECT_EQ(listing, e.listing) << e.image;
    CaptureCommand(e.fsck + " " + e.image + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << e.fsck << " " << e.image;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qelvo::test
