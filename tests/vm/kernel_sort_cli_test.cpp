// qelvo-sort on the kernel's own vfat (-o utf8) and exfat drivers, in the
// test VM: each --by with its options sorts a folder of its own on one
// image, read back by fatsort from the unmounted image and checked by
// fsck; the summary says the order was read back; --list agrees with
// fatsort and, with --dry-run, changes nothing; the exit statuses, an
// interrupted save found, and --watch.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/sort_cli_cases.h"
#include "tests/support/fat_image.h"
#include "tests/support/kernel_vm.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {
namespace fs = std::filesystem;
using namespace sortcli;

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Entries() made below folder from the files staged on the host, in their order.
std::string FillCommands(const std::string& folder, const fs::path& staged) {
  // The order of the commands decides the order on the drive before any sort. A folder must come
  // before its contents in Entries(), since mkdir runs without -p.
  std::string s = "mkdir " + Quoted(folder) + "\n";
  for (const FillEntry& entry : Entries()) {
    const std::string path = folder + "/" + entry.path;
    // A path ending in a slash stands for a folder; back() needs the path not to be empty.
    if (entry.path.back() == '/') {
      s += "mkdir " + Quoted(path) + "\n";
    } else {
      s += "cp " + Quoted((staged / entry.path).string()) + " " + Quoted(path) + "\n";
    }
  }
  // Set after the copying, because cp gives each new file the current time.
  for (const auto& [name, seconds] : BetaTimes())
    s += "touch -d @" + std::to_string(seconds) + " " + Quoted(folder + "/Beta/" + name) + "\n";
  return s;
}

// Runs qelvo-sort once and prints its output, both streams, with the tag in front of each line,
// then "STATUS <tag> <exit status>". Tagged() picks both out again. English is requested because
// the tests compare English messages.
std::string SortCommand(const std::vector<std::string>& args, const std::string& folder, const std::string& tag) {
  std::string s = "QELVO_LANG=en QELVO_CONFIG=/nonexistent/qelvo.conf " QELVO_SORT_PATH;
  for (const std::string& arg : args) s += " " + Quoted(arg);
  // Through a file: a pipe would give the status of sed.
  return s + " " + Quoted(folder) + " >/tmp/sort.out 2>&1; status=$?; sed 's|^|" + tag + " |' /tmp/sort.out; echo \"STATUS " +
         tag + " $status\"\n";
}

// The lines of output that start with "TAG ", without it.
std::string Tagged(const std::string& output, const std::string& tag) {
  // The space after the tag keeps C1 from also matching lines of C10. A tag may hold a space
  // itself: "STATUS C1" yields just the exit status and a line end.
  std::string text;
  for (const std::string& line : splitLines(output))
    if (line.rfind(tag + " ", 0) == 0) text += line.substr(tag.size() + 1) + "\n";
  return text;
}

// The part of order below "/folder/", as the root of its own.
DiskOrder Below(const DiskOrder& order, const std::string& folder) {
  // For case1, "/case1/" becomes "/" and "/case1/Beta/" becomes "/Beta/", so the result can be
  // compared with an order written for a whole drive. The slash in the prefix test keeps case10
  // out of case1.
  DiskOrder part;
  const std::string prefix = "/" + folder;
  for (const auto& [path, names] : order)
    if (path.rfind(prefix + "/", 0) == 0) part[path.substr(prefix.size())] = names;
  return part;
}

class KernelSortCliTest : public ::testing::TestWithParam<KernelDriver> {};

// All cases share one image and one run of the VM, each in its own folder, so no sort can affect
// the result of another.
TEST_P(KernelSortCliTest, EachSortListAndDryRunOnTheKernelDriver) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& driver = GetParam();
  char dir[] = "/tmp/qelvo-sortcli-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The VM has a /tmp of its own: the files to copy are staged where it sees the host's.
  const fs::path folder = dir, image = folder / "drive.img";
  // The process id and driver name keep test processes running side by side out of each other's
  // files.
  const fs::path staged = fs::current_path() / ("qelvo-sortcli-staged-" + std::to_string(getpid()) + driver.name);
  fs::remove_all(staged);
  fs::create_directories(staged);
  for (const FillEntry& entry : Entries()) {
    if (entry.path.back() == '/') {
      fs::create_directories(staged / entry.path);
    } else {
      std::ofstream(staged / entry.path, std::ios::binary) << entry.contents;
      // The temporary stream above is destroyed at the end of its statement, so the file is
      // already closed and its full size can be checked here.
      ASSERT_EQ(fs::file_size(staged / entry.path), entry.contents.size()) << entry.path;
    }
  }
  int status = -1;
  CaptureCommand("truncate -s 64M " + image.string() + " && " + driver.mkfs + " " + image.string() + " >/dev/null 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << driver.mkfs;

  const std::vector<Case> cases = Cases();
  std::string script = "set -e\nmkdir -p /mnt/t\nmount -t " + std::string(driver.mountType) + " /dev/vda /mnt/t\n";
  for (size_t i = 0; i < cases.size(); ++i) script += FillCommands("/mnt/t/case" + std::to_string(i), staged);
  script += FillCommands("/mnt/t/kept", staged);
  // Filling must succeed, so it runs under set -e. From here on a failing sort has to be recorded
  // by its status instead of ending the script.
  script += "set +e\n";
  for (size_t i = 0; i < cases.size(); ++i)
    script += SortCommand(cases[i].args, "/mnt/t/case" + std::to_string(i), "C" + std::to_string(i));
  // Both commands get the same folder, so one look at it on the finished image shows that neither
  // wrote to it.
  script += SortCommand({"--list"}, "/mnt/t/kept", "LIST");
  script += SortCommand({"--dry-run", "--by", "both"}, "/mnt/t/kept", "DRY");
  // Unmounting writes everything out before fsck and fatsort open the image on the host.
  script += "cd /\numount /mnt/t\n";
  const KernelVmResult run = RunInKernelVm({image.string()}, script, 600);
  ASSERT_EQ(run.exitCode, 0) << run.output;

  ProcessRequest fsck, fatsort;
  // Run through a shell so that the fsck command is split into program and options.
  fsck.argv = {"sh", "-c", std::string(driver.fsck) + " " + image.string()};
  fatsort.argv = {"fatsort", "-l", image.string()};
  const ProcessResult check = runProcess(fsck);
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  const ProcessResult listing = runProcess(fatsort);
  // The whole image is parsed once, and Below() cuts out the folder of each case.
  const DiskOrder onDisk = parseFatsortListing(listing.out);
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string tag = "C" + std::to_string(i);
    SCOPED_TRACE(cases[i].name);
    const std::string printed = Tagged(run.output, tag);
    EXPECT_EQ(Tagged(run.output, "STATUS " + tag), "0\n") << printed;
    // The kernel's listing shows the order: the save read it back.
    EXPECT_NE(printed.find(" folders sorted, order verified in "), std::string::npos) << printed;
    EXPECT_EQ(Mismatches(cases[i], Below(onDisk, "case" + std::to_string(i))), "") << printed;
  }
  EXPECT_EQ(Tagged(run.output, "STATUS LIST"), "0\n");
  EXPECT_EQ(Tagged(run.output, "STATUS DRY"), "0\n");
  EXPECT_NE(Tagged(run.output, "DRY").find("would sort /\n  a.txt\n  z.txt\n  Beta\n  The Band\n  mcd\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(Below(onDisk, "kept"), Initial()) << "--list and --dry-run changed nothing";
  // The output of --list goes through the parser for fatsort's listing, so the two formats have to
  // stay alike.
  EXPECT_EQ(parseFatsortListing(Tagged(run.output, "LIST")), Initial()) << run.output;
  fs::remove_all(folder);
  fs::remove_all(staged);
}

// Exit statuses, a save cut off (SIGKILL) and found by the next run, and
// --watch sorting again after files are added, on the kernel's driver.
TEST_P(KernelSortCliTest, ExitStatusesInterruptedSaveAndWatch) {
  REQUIRE_KERNEL_VM();
  const KernelDriver& driver = GetParam();
  char dir[] = "/tmp/qelvo-sortcli-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const fs::path folder = dir, image = folder / "drive.img";
  // The name differs from the one in the test above, since both tests can run in one process and
  // would then share its id.
  const fs::path staged = fs::current_path() / ("qelvo-sortcli-staged2-" + std::to_string(getpid()) + driver.name);
  fs::remove_all(staged);
  fs::create_directories(staged);
  for (const FillEntry& entry : Entries()) {
    if (entry.path.back() == '/') {
      fs::create_directories(staged / entry.path);
    } else {
      std::ofstream(staged / entry.path, std::ios::binary) << entry.contents;
    }
  }
  int status = -1;
  CaptureCommand("truncate -s 64M " + image.string() + " && " + driver.mkfs + " " + image.string() + " >/dev/null 2>&1",
                 &status);
  ASSERT_EQ(status, 0) << driver.mkfs;
  const std::string sort = "QELVO_LANG=en QELVO_CONFIG=/nonexistent/qelvo.conf " QELVO_SORT_PATH;
  std::string script = "set -e\nmkdir -p /mnt/t\nmount -t " + std::string(driver.mountType) + " /dev/vda /mnt/t\n";
  script += FillCommands("/mnt/t/cut", staged) + FillCommands("/mnt/t/watched", staged) + "set +e\n";
  // These two check the failures before any save: an unknown value for --by must give status 2, a
  // folder that does not exist status 1.
  script += SortCommand({"--by", "colour"}, "/mnt/t/cut", "USAGE");
  script += SortCommand({}, "/mnt/t/nowhere", "MISSING");
  // The preloaded shim cuts the run off at the point numbered 12. The sanitizer options allow a
  // library to be loaded ahead of the ASan runtime and turn off the leak check. A process ended by
  // SIGKILL gives the shell 128 + 9 = 137.
  script += "LD_PRELOAD=" QELVO_KILL_SHIM " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 QELVO_KILL_AT=12 " + sort +
            " /mnt/t/cut >/dev/null 2>&1; echo \"KILLED $?\"\n";
  // The order of the next three steps matters: the run without --yes must meet the interrupted
  // save and leave it alone, the work folder is looked for while it should still be there, and
  // only then does --yes clear it away.
  script += SortCommand({}, "/mnt/t/cut", "REFUSED");
  script += "[ -d /mnt/t/cut/Qelvo_tmp ] && echo 'LEFT yes'\n";
  script += SortCommand({"--yes"}, "/mnt/t/cut", "YES");
  // The loops wait for the first and then the second line with "watching" in the output, so the
  // files are added only once the first sort is over. Each gives up after 600 rounds of 0.1
  // seconds, about a minute, and a missed line then shows up in the checks on the host. SIGINT
  // ends the program, and wait fetches its status.
  script += sort + " --watch --settle 1 --only Beta /mnt/t/watched >/tmp/watch.out 2>&1 &\npid=$!\n"
            "n=0; while [ \"$(grep -c watching /tmp/watch.out)\" != 1 ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
            "for f in zz aa mm; do echo $f >/mnt/t/watched/Beta/$f.mp3; done\n"
            "n=0; while [ \"$(grep -c watching /tmp/watch.out)\" != 2 ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
            "kill -INT $pid; wait $pid; echo \"WATCH $?\"\nsed 's|^|W |' /tmp/watch.out\n";
  script += "cd /\numount /mnt/t\n";
  const KernelVmResult run = RunInKernelVm({image.string()}, script, 600);
  ASSERT_EQ(run.exitCode, 0) << run.output;

  ProcessRequest fsck, fatsort;
  fsck.argv = {"sh", "-c", std::string(driver.fsck) + " " + image.string()};
  fatsort.argv = {"fatsort", "-l", image.string()};
  const ProcessResult check = runProcess(fsck);
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  const DiskOrder onDisk = parseFatsortListing(runProcess(fatsort).out);

  EXPECT_EQ(Tagged(run.output, "STATUS USAGE"), "2\n") << run.output;
  EXPECT_NE(Tagged(run.output, "USAGE").find("--by cannot be colour"), std::string::npos) << run.output;
  EXPECT_EQ(Tagged(run.output, "STATUS MISSING"), "1\n") << run.output;
  EXPECT_EQ(Tagged(run.output, "KILLED"), "137\n") << "the save was cut off: " << run.output;
  EXPECT_EQ(Tagged(run.output, "STATUS REFUSED"), "1\n") << run.output;
  EXPECT_NE(Tagged(run.output, "REFUSED").find("stopped at a question"), std::string::npos) << run.output;
  EXPECT_EQ(Tagged(run.output, "LEFT"), "yes\n") << "refused, nothing was put right: " << run.output;
  EXPECT_EQ(Tagged(run.output, "STATUS YES"), "0\n") << run.output;
  // Answered yes, the question is printed; the put-right save may leave
  // every folder in order already.
  EXPECT_NE(Tagged(run.output, "YES").find("The last save was interrupted."), std::string::npos) << run.output;
  // The expected order is borrowed from the first entry of Cases(), so that entry has to describe
  // what a run without --by produces. Only these three folders are compared.
  const Case sorted = {"name", {}, {{"/", Cases().front().expected.at("/")}, {"/Beta/", Cases().front().expected.at("/Beta/")},
                                    {"/The Band/", Cases().front().expected.at("/The Band/")}}, false};
  EXPECT_EQ(Mismatches(sorted, Below(onDisk, "cut")), "") << run.output;
  // fatsort's listing gives each directory a key ending in a slash, so a work folder still present
  // would appear under this one.
  EXPECT_FALSE(onDisk.contains("/cut/Qelvo_tmp/")) << run.output;

  const std::string watched = Tagged(run.output, "W");
  EXPECT_EQ(Tagged(run.output, "WATCH"), "0\n") << watched;
  // The three files were added as zz, aa, mm, so without a second sort they would not stand in
  // this order among the older names.
  EXPECT_EQ(Below(onDisk, "watched").at("/Beta/"), (Names{"a.mp3", "aa.mp3", "b.mp3", "c.mp3", "list.m3u", "mm.mp3", "zz.mp3"}))
      << watched;
  // A failed ASSERT returns before this point, and the image and the staged files then stay on the
  // host.
  fs::remove_all(folder);
  fs::remove_all(staged);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelSortCliTest, ::testing::Values(kKernelVfat, kKernelExfat),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
