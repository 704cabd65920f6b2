// Numbering for index-addressed players on the kernel's own vfat (-o utf8)
// and exfat drivers, Japanese names included: after command 133 a fresh
// mount lists the files in the table's order, each name starting with its
// place and holding its own bytes; after command 134 the prefixes are gone,
// the order and the bytes the same; fsck stays clean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kernel_vm.h"

namespace qelvo::test {
namespace {

// Each file's content is its own original name, which identifies it after any renaming. The names
// cover no number, two styles of leading number, and a year that must not be taken for one.
const std::vector<std::string> kNames = {"b 曲.mp3", "03 - a.mp3", "007_とても長い名前の曲.mp3", "1999 Live.mp3"};
// Original name to what must follow the new prefix: "03 - " and "007_" go, "1999 " stays. The test
// looks names up by the right-hand side, so those values have to be distinct.
const std::map<std::string, std::string> kRests = {{"b 曲.mp3", "b 曲.mp3"},
                                                   {"03 - a.mp3", "a.mp3"},
                                                   {"007_とても長い名前の曲.mp3", "とても長い名前の曲.mp3"},
                                                   {"1999 Live.mp3", "1999 Live.mp3"}};

// Lines: "ROW <name>" (the table after each command), "L<run> <name>" (a fresh
// mount's listing after it), "CAT<run> <name>\t<bytes>".
std::string Script(const std::string& type) {
  std::string s = "set -e\nmkdir -p /mnt/t\nmount -t " + type + " /dev/vda /mnt/t\nmkdir /mnt/t/F\n";
  for (const std::string& name : kNames) s += "echo '" + name + "' >'/mnt/t/F/" + name + "'\n";
  s += "umount /mnt/t\n";
  const std::string commands[2] = {"133", "134"};
  // Run 0 numbers the files and run 1 takes the numbers off again, starting from what run 0 left
  // on the image.
  for (int run = 0; run < 2; ++run) {
    s += "mount -t " + type + " /dev/vda /mnt/t\n";
    // The answer is given ahead of the command that asks. English is set because the test looks
    // for "Saved" in the status, and the R0 or R1 mark tells the two runs' records apart.
    s += "printf 'launch /mnt/t\\nwait\\nselect F\\nanswer yes\\ncommand " + commands[run] +
         "\\nwait\\nstatus\\nselect F\\nrows\\n' | QELVO_LANG=en " QELVO_SCRIPT_PATH " | sed 's|^|R" +
         std::to_string(run) + " |'\n";
    s += "umount /mnt/t\nmount -t " + type + " /dev/vda /mnt/t\n";
    // ls -f does not sort, so it shows the order of the folder's entries; the grep drops "." and
    // "..".
    s += "ls -f /mnt/t/F | grep -v '^\\.\\.\\?$' | sed 's|^|L" + std::to_string(run) + " |'\n";
    // The glob sorts the names, which does no harm because these lines are looked up by name and
    // not by position.
    s += "for f in /mnt/t/F/*; do printf 'CAT" + std::to_string(run) + " %s\\t%s\\n' \"${f##*/}\" \"$(cat \"$f\")\"; done\n";
    s += "umount /mnt/t\n";
  }
  return s;
}

// Index 0 is the run of command 133, index 1 that of command 134; messages counts both runs
// together.
struct Seen {
  std::vector<std::string> rows[2], listed[2];
  std::map<std::string, std::string> bytes[2];
  std::string status[2];
  int messages = 0;
};

Seen Parse(const std::string& output) {
  Seen seen;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The shortest useful line is a mark, a space and one character, as in "L0 x".
    if (line.size() < 4) continue;
    if ((line.rfind("R0 ", 0) == 0 || line.rfind("R1 ", 0) == 0)) {
      const int run = line[1] - '0';
      const std::vector<std::string> f = TabFields(line.substr(3));
      if (f.size() >= 3 && f[0] == "row") seen.rows[run].push_back(f[2]);
      if (f.size() >= 3 && f[0] == "status" && f[1] == "0") seen.status[run] = f[2];
      if (!f.empty() && f[0] == "message") ++seen.messages;
    } else if (line.rfind("L0 ", 0) == 0 || line.rfind("L1 ", 0) == 0) {
      seen.listed[line[1] - '0'].push_back(line.substr(3));
    } else if (line.rfind("CAT0 ", 0) == 0 || line.rfind("CAT1 ", 0) == 0) {
      const size_t tab = line.find('\t');
      // In "CAT0 002 a.mp3\t03 - a.mp3" the tab is at 14, so the name is the 9 characters from 5,
      // "002 a.mp3", and the bytes are what follows the tab.
      if (tab != std::string::npos) seen.bytes[line[3] - '0'][line.substr(5, tab - 5)] = line.substr(tab + 1);
    }
  }
  return seen;
}

class KernelNumberingTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelNumberingTest, NumbersGoOnAndComeOffInTheTablesOrderWithTheirBytes) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  char dir[] = "/tmp/qelvo-numbering-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string image = std::string(dir) + "/target.img";
  int status = -1;
  CaptureCommand("truncate -s 32M " + image + " && " + c.mkfs + " " + image + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const KernelVmResult run = RunInKernelVm({image}, Script(c.mountType), 300);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Seen seen = Parse(run.output);
  EXPECT_EQ(seen.messages, 2) << "one question a command: " << run.output;
  ASSERT_EQ(seen.listed[0].size(), kNames.size()) << run.output;
  // The rows are what the program showed after its command, the listing is what a fresh mount
  // reads, so this ties the table to the disk.
  EXPECT_EQ(seen.listed[0], seen.rows[0]) << "the table's order on disk";
  EXPECT_EQ(seen.status[0].rfind("Saved", 0), 0u) << run.output;
  std::vector<std::string> rests;
  for (size_t place = 0; place < seen.listed[0].size(); ++place) {
    const std::string& name = seen.listed[0][place];
    // Places count from 1 and are padded to three digits: index 0 gives "001", and with the space
    // the prefix is four characters long.
    std::string number = std::to_string(place + 1);
    while (number.size() < 3) number = "0" + number;
    // Stopping here on a wrong prefix also keeps the substr(4) below from running on a name that
    // is too short.
    ASSERT_EQ(name.substr(0, 4), number + " ") << name;
    const std::string rest = name.substr(4);
    rests.push_back(rest);
    std::string original;
    // Looks the table up backwards: the rest "a.mp3" gives "03 - a.mp3", which is what that file
    // must contain.
    for (const auto& [old, kept] : kRests)
      if (kept == rest) original = old;
    ASSERT_FALSE(original.empty()) << name;
    EXPECT_EQ(seen.bytes[0].at(name), original) << "its own bytes";
  }
  // Taking the prefixes off does not bring old numbers back: the file made as "03 - a.mp3" is now
  // "a.mp3".
  EXPECT_EQ(seen.listed[1], rests) << "the prefixes off, the order the same";
  for (const std::string& rest : rests) {
    std::string original;
    for (const auto& [old, kept] : kRests)
      if (kept == rest) original = old;
    EXPECT_EQ(seen.bytes[1].at(rest), original);
  }
  // The output is kept, unlike that of mkfs, so that a failure shows what fsck found.
  const std::string check = CaptureCommand(std::string(c.fsck) + " " + image + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  std::system(("rm -rf " + std::string(dir)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelNumberingTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
