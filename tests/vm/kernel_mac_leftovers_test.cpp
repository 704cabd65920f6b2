// What a Mac leaves, removed on the kernel's own vfat (-o utf8) and exfat
// drivers: the stick is filled there from files staged on the host, command
// 130 answered no changes nothing, answered yes takes exactly the leftovers,
// every other file keeps its bytes on a fresh mount, and fsck stays clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kernel_vm.h"
#include "tests/support/mac_stick.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

// Writes each planted file's bytes to stage/<n> and returns the shell lines
// that make the stick in planting order: mkdir for a folder, cp for a file.
std::string StageAndFill(const fs::path& stage) {
  // An ofstream does not create missing folders, so the stage has to exist before the first file
  // is written.
  fs::create_directories(stage);
  std::string lines;
  // The index n names the staged file, so the planted names appear only in the shell lines.
  // Folders use up a number too but stage nothing: a file at index 5 is stage/5 whatever comes
  // before it.
  for (size_t n = 0; n < kStick.size(); ++n) {
    const std::string& path = kStick[n].entry.path;
    if (path.back() == '/') {
      // Plain mkdir makes no parents, so a folder has to stand before its contents in kStick. The
      // paths go between single quotes and so must not contain one.
      lines += "mkdir '" + path.substr(0, path.size() - 1) + "'\n";
      continue;
    }
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the VM starts.
    std::ofstream(stage / std::to_string(n), std::ios::binary) << kStick[n].entry.contents;
    lines += "cp '" + (stage / std::to_string(n)).string() + "' '" + path + "'\n";
  }
  return lines;
}

// Lines: "SUM <when> <md5> <path>", "DIR <when> <path>", and qelvo-script's records.
std::string Script(const std::string& type, const std::string& fill) {
  // WHEN is a placeholder for the label of each listing. -mindepth 1 leaves out the mount point
  // itself, and md5sum reads from stdin so that no name gets into its output.
  const std::string listing =
      "find . -mindepth 1 -type d | LC_ALL=C sort | sed 's|^|DIR WHEN |'\n"
      "find . -type f | LC_ALL=C sort | while read -r f; do echo \"SUM WHEN $(md5sum <\"$f\" | cut -c1-32) $f\"; done\n";
  auto listed = [&](const std::string& when) {
    std::string s = listing;
    // This ends because no label passed in contains WHEN itself.
    for (size_t at; (at = s.find("WHEN")) != std::string::npos;) s.replace(at, 4, when);
    return s;
  };
  std::string s = "set -e\nmkdir -p /mnt/t\nmount -t " + type + " /dev/vda /mnt/t\ncd /mnt/t\n" + fill;
  // The shell leaves the folder first, since a mount that is a working directory cannot be
  // unmounted. The new mount makes the listing come from the image instead of the driver's cached
  // state.
  s += "cd /\numount /mnt/t\nmount -t " + type + " /dev/vda /mnt/t\ncd /mnt/t\n" + listed("before");
  // Status and menu are asked for before the command here, but after it in the yes run. The
  // records therefore show the stick first with its leftovers and then without them.
  s += "printf 'launch /mnt/t\\nwait\\nstatus\\nmenu\\nanswer no\\ncommand 130\\nwait\\n' | " QELVO_SCRIPT_PATH "\n";
  s += listed("no");
  s += "printf 'launch /mnt/t\\nwait\\nanswer yes\\ncommand 130\\nwait\\nstatus\\nmenu\\n' | " QELVO_SCRIPT_PATH "\n";
  s += "cd /\numount /mnt/t\nmount -t " + type + " /dev/vda /mnt/t\ncd /mnt/t\n" + listed("yes");
  s += "cd /\numount /mnt/t\n";
  return s;
}

// Equality covers both members, so a missing, added, renamed or changed file and a missing or
// added folder each make two listings differ.
struct Listing {
  std::map<std::string, std::string> sums;  // "./path" -> md5
  std::set<std::string> folders;            // "./path"
  bool operator==(const Listing&) const = default;
};

// The vectors keep the order of the output: index 0 comes from the run answered no, index 1 from
// the run answered yes.
struct Parsed {
  std::map<std::string, Listing> at;  // "before", "no", "yes"
  std::vector<std::string> statuses, menus130, messages;
};

// Listing lines are split at spaces, the program's records at tabs. In "SUM no <md5> ./Music/a
// b.mp3" the label and sum are read as words and the rest of the line is the path, so spaces in
// names survive.
Parsed Parse(const std::string& output) {
  Parsed p;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string kind, when;
    in >> kind;
    if (kind == "SUM" || kind == "DIR") {
      std::string md5, path;
      in >> when;
      if (kind == "SUM") in >> md5;
      std::getline(in, path);
      // Drops the space that separates the path from the field before it.
      path = path.substr(1);
      if (kind == "SUM") {
        p.at[when].sums[path] = md5;
      } else {
        p.at[when].folders.insert(path);
      }
      continue;
    }
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() >= 3 && f[0] == "status" && f[1] == "0") p.statuses.push_back(f[2]);
    if (f.size() == 3 && f[0] == "menu" && f[1] == "130") p.menus130.push_back(f[2]);
    if (f.size() >= 3 && f[0] == "message") p.messages.push_back(f[1] + " " + f[2]);
  }
  return p;
}

// What stays: the listing before, less the leftovers.
Listing WithoutLeftovers(Listing listing) {
  // The listing is a copy, so the caller's stays whole. Table paths gain the "./" that find
  // prints, and folders lose their final slash: "X/Y/" becomes "./X/Y". Only exact paths are
  // erased, so a file inside a leftover folder needs its own leftover mark.
  for (const auto& p : kStick) {
    if (!p.leftover) continue;
    std::string path = "./" + p.entry.path;
    if (path.back() == '/') {
      path.pop_back();
      listing.folders.erase(path);
    } else {
      listing.sums.erase(path);
    }
  }
  return listing;
}

class KernelMacLeftoversTest : public ::testing::TestWithParam<KernelDriver> {};

TEST_P(KernelMacLeftoversTest, NoChangesNothingAndYesTakesExactlyTheLeftovers) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& c = GetParam();
  // mkdtemp writes the chosen name over the X's, which is why this is a writable array.
  char dir[] = "/tmp/qelvo-mac-vm-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string image = std::string(dir) + "/stick.img";
  int status = -1;
  CaptureCommand("truncate -s 64M " + image + " && " + c.mkfs + " " + image + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0) << c.mkfs;

  const std::string fill = StageAndFill(fs::path(dir) / "stage");
  const KernelVmResult run = RunInKernelVm({image}, Script(c.mountType, fill), 300);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Parsed p = Parse(run.output);
  // A label gets its entry from its first line, so three entries mean that each listing printed
  // something.
  ASSERT_EQ(p.at.size(), 3u) << run.output;
  const Listing& before = p.at.at("before");
  ASSERT_EQ(before.sums.size() + before.folders.size(), kStick.size()) << "the stick was filled\n" << run.output;

  // One question for each run; a further message, such as an error, fails here.
  ASSERT_EQ(p.messages.size(), 2u) << run.output;
  EXPECT_EQ(p.messages[0], p.messages[1]) << "the same question both times";
  EXPECT_NE(p.messages[0].find("ファイル " + std::to_string(kLeftoverFiles) + " 個、フォルダ " +
                               std::to_string(kLeftoverFolders) + " 個"),
            std::string::npos)
      << p.messages[0];
  EXPECT_EQ(p.menus130, (std::vector<std::string>{"enabled", "greyed"}));
  ASSERT_EQ(p.statuses.size(), 2u) << run.output;
  EXPECT_NE(p.statuses[0].find("Mac不要 : " + std::to_string(kLeftoverFiles + kLeftoverFolders)),
            std::string::npos)
      << p.statuses[0];
  EXPECT_EQ(p.statuses[1], "Mac不要ファイル " + std::to_string(kLeftoverFiles) + " 個とフォルダ " +
                               std::to_string(kLeftoverFolders) + " 個を削除しました");

  EXPECT_EQ(p.at.at("no"), before) << "after no";
  EXPECT_EQ(p.at.at("yes"), WithoutLeftovers(before)) << "after yes";
  // The comparison above follows the table's marks. This one names the file outright, so it fails
  // even if the table came to mark it as a leftover.
  EXPECT_EQ(p.at.at("yes").sums.count("./Music/._notes.txt"), 1u) << "a decoy";

  // The script has unmounted the image by now, so the host can check it directly.
  CaptureCommand(std::string(c.fsck) + " " + image + " >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 0) << c.fsck << " " << image;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelMacLeftoversTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const ::testing::TestParamInfo<KernelDriver>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
