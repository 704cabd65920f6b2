// End-to-end runs on the kernel's own vfat and exfat drivers: a shell script
// run as root in a small qemu VM (tests/vm/run.sh) with image files as its
// disks (/dev/vda, /dev/vdb, ...) and the host's / as its root, so the freshly
// built binaries run there unchanged.
//
//   REQUIRE_KERNEL_VM();
//   KernelVmResult r = RunInKernelVm({image}, "mkdir -p /mnt/x\n"
//                                            "mount -t vfat -o utf8 /dev/vda /mnt/x\n...");
//   ASSERT_EQ(r.exitCode, 0) << r.output;
//
// Needs the compile definition QELVO_SOURCE_DIR (the repository root). The VM's
// cache folder is $QELVO_VM_DIR, else <source>/build/vm.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qelvo::test {

struct KernelVmResult {
  // The script's exit status; 124 when the VM timed out, 125 when it could
  // not run the script, -1 when run.sh itself could not be run or was killed.
  int exitCode = -1;
  // The script's standard output and error, followed by run.sh's messages.
  std::string output;
  bool ok() const { return exitCode == 0; }
};

// Whether scripts can be run in the VM; prepares its kernel and initramfs the
// first time (tests/vm/prepare.sh). The answer is kept for the process. When
// false and reason is not null, *reason says why.
bool KernelVmAvailable(std::string* reason);

// Runs script (/bin/sh) in the VM with images as its disks, in order. Returns
// when the VM has powered off, so the images can be read on the host.
// timeoutSeconds bounds the VM's run; then it is killed.
KernelVmResult RunInKernelVm(const std::vector<std::string>& images, const std::string& script,
                             int timeoutSeconds = 240);

// The VM's cache folder.
std::string KernelVmDir();

// A host command's standard output; its exit status goes to *status (-1
// when it did not exit normally).
std::string CaptureCommand(const std::string& command, int* status);

// A kernel driver as the tests mount it, and the host's tools for its images.
struct KernelDriver {
  const char* name;
  const char* mountType;   // for mount -t, with its options
  const char* mkfs;
  const char* fsck;
  bool fatsortReads;       // fatsort -l lists its names whole (FAT; not long non-ASCII exFAT names)
};
std::ostream& operator<<(std::ostream& os, const KernelDriver& driver);
extern const KernelDriver kKernelVfat;
extern const KernelDriver kKernelExfat;

// The tab-separated fields of a line of a script's output, as std::getline
// splits them: an empty line has none, and a tab at the end adds none.
std::vector<std::string> TabFields(const std::string& line);

}  // namespace qelvo::test

// Skips the test, saying why, where the VM cannot run.
#define REQUIRE_KERNEL_VM()                                                 \
  do {                                                                      \
    std::string why;                                                        \
    if (!::qelvo::test::KernelVmAvailable(&why)) GTEST_SKIP() << why;       \
  } while (0)
