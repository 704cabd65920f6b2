// Times in play order on the kernel's own vfat (-o utf8) and exfat drivers:
// after a quick save with the option on, the audio files' modification
// times ascend two seconds apart in the saved order, from the earliest of
// them, on a fresh mount; other files keep theirs; fsck stays clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

// Name -> seconds set before the save.
const std::vector<std::pair<std::string, long>> kFiles = {
    {"c.mp3", 1000000100}, {"a.mp3", 1000000040}, {"日本の曲.mp3", 1000000060}, {"cover.jpg", 1000000000},
    {"b.mp3", 1000000008}};

std::string Script(const std::string& type) {
  std::string s = "set -e\nmkdir -p /mnt/t\nmount -t " + type + " /dev/vda /mnt/t\nmkdir /mnt/t/F\n";
  for (const auto& [name, seconds] : kFiles)
    s += "echo '" + name + "' >'/mnt/t/F/" + name + "'\ntouch -d @" + std::to_string(seconds) + " '/mnt/t/F/" + name + "'\n";
  s += "printf 'set times-in-order on\\nlaunch /mnt/t\\nwait\\nselect F\\ncommand 108\\nwait\\nrows\\n"
       "command 101\\nwait\\nstatus\\n' | " QELVO_SCRIPT_PATH "\n";
  s += "umount /mnt/t\nmount -t " + type + " /dev/vda /mnt/t\n";
  s += "ls -f /mnt/t/F | sed 's|^|L\t|'\n";
  s += "for f in /mnt/t/F/*; do echo \"TIME\t$(stat -c %Y \"$f\")\t${f##*/}\"; done\numount /mnt/t\n";
  return s;
}

class KernelPlayOrderTimesTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelPlayOrderTimesTest, SavedFilesTakeTimesInPlayOrder) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  char dir[] = "/tmp/qelvo-times-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string image = std::string(dir) + "/target.img";
  int status = -1;
  CaptureCommand("truncate -s 64M " + image + " && " + c.mkfs + " " + image + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const KernelVmResult run = RunInKernelVm({image}, Script(c.mountType), 240);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> rows, listed, messages;
  std::map<std::string, long> times;
  std::string saved;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = TabFields(line);
    if (f.size() >= 3 && f[0] == "row") rows.push_back(f[2]);
    if (f.size() == 2 && f[0] == "L" && f[1] != "." && f[1] != "..") listed.push_back(f[1]);
    if (f.size() == 3 && f[0] == "TIME") times[f[2]] = std::stol(f[1]);
    if (f.size() >= 3 && f[0] == "status" && f[1] == "0") saved = f[2];
    if (f.size() >= 3 && f[0] == "message") messages.push_back(f[2]);
  }
  EXPECT_TRUE(messages.empty()) << run.output;
  EXPECT_EQ(saved.rfind("保存しました", 0), 0u) << run.output;
  const std::vector<std::string> order = {"a.mp3", "b.mp3", "c.mp3", "cover.jpg", "日本の曲.mp3"};
  EXPECT_EQ(rows, order) << run.output;
  EXPECT_EQ(listed, order) << "the saved order on a fresh mount";
  // From the earliest audio time (b.mp3's), two seconds a file; the picture keeps its own.
  EXPECT_EQ(times, (std::map<std::string, long>{{"a.mp3", 1000000008}, {"b.mp3", 1000000010}, {"c.mp3", 1000000012},
                                                {"cover.jpg", 1000000000}, {"日本の曲.mp3", 1000000014}}))
      << run.output;
  CaptureCommand(std::string(c.fsck) + " " + image + " >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0) << c.fsck;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelPlayOrderTimesTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
