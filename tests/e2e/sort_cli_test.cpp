// qelvo-sort on real exFAT and FAT32 images through the FUSE drivers: each
// --by with its options, read back from the unmounted image by fatsort and
// checked by fsck; --list and --dry-run change nothing; the exit statuses;
// a question refused without --yes; an interrupted save found and put
// right; --watch sorting again after files are added; and the command of
// the systemd unit run by hand.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/sort_cli_cases.h"
#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"
#include "tests/support/tree_read.h"

namespace qelvo::test {
namespace {
namespace fs = std::filesystem;
using namespace sortcli;

// English, and no settings of the user's unless a test gives them.
ProcessResult RunSort(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
  ProcessRequest request;
  request.argv = {QELVO_SORT_PATH};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  env.push_back("QELVO_LANG=en");
  bool configGiven = false;
  for (const std::string& each : env) configGiven |= each.rfind("QELVO_CONFIG=", 0) == 0;
  if (!configGiven) env.push_back("QELVO_CONFIG=/nonexistent/qelvo.conf");
  request.env = env;
  return runProcess(request);
}

std::string Describe(const ProcessResult& r) {
  return "exit " + std::to_string(r.exitCode) + "\nout:\n" + r.out + "err:\n" + r.err;
}

// The --list output (fatsort's format without its heading) read as fatsort's.
DiskOrder ListedOrder(const std::string& out) { return parseFatsortListing(out); }

// A drive of one kind holding Entries().
class SortCliDrive : public ::testing::Test {
 protected:
  virtual FsKind Kind() const = 0;

  void SetUp() override {
    REQUIRE_IMAGES();
  }

  // A fresh image holding Entries(), mounted; Beta's times set.
  void MakeDrive() {
    image_.emplace(FatImage::make(Kind()));
    image_->mount();
    image_->fill(Entries());
    for (const auto& [name, seconds] : BetaTimes()) {
      const fs::path file = image_->mountPoint() / "Beta" / name;
      ProcessRequest touch;
      touch.argv = {"touch", "-d", "@" + std::to_string(seconds), file.string()};
      ASSERT_EQ(runProcess(touch).exitCode, 0) << file;
    }
    image_->unmount();
  }

  std::string Root() const { return image_->mountPoint().string(); }

  // Unmounts, checks the image, returns fatsort's order.
  DiskOrder UnmountAndRead() {
    image_->unmount();
    const CheckResult check = image_->check();
    EXPECT_TRUE(check.clean) << check.output;
    return image_->readOrder();
  }

  std::optional<FatImage> image_;
};

class SortCliTest : public SortCliDrive, public ::testing::WithParamInterface<FsKind> {
 protected:
  FsKind Kind() const override { return GetParam(); }
};

// What needs only one drive: exFAT on a loop device, as a stick is.
class SortCliExfatTest : public SortCliDrive {
 protected:
  FsKind Kind() const override { return FsKind::exfat; }
};

TEST_P(SortCliTest, EachSortAndItsOptionsGiveTheirOrderOnDisk) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    MakeDrive();
    image_->mount();
    std::vector<std::string> args = c.args;
    args.push_back(Root());
    const ProcessResult r = RunSort(args);
    const DiskOrder got = UnmountAndRead();
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_NE(r.out.find(" folders sorted"), std::string::npos) << Describe(r);
    EXPECT_EQ(r.err, "") << "no progress line where standard error is no terminal";
    EXPECT_EQ(Mismatches(c, got), "") << Describe(r);
  }
}

TEST_P(SortCliTest, OneLinePerFolderChangedAndTheSummaryTellsTheReadBack) {
  MakeDrive();
  image_->mount();
  const ProcessResult r = RunSort({"--only", "Beta", Root()});
  image_->unmount();
  image_->mount();  // again: the order of a fresh mount, as it is on disk
  const ProcessResult again = RunSort({"--only", "Beta", Root()});
  UnmountAndRead();
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  // On exfat-fuse too the order is read back, from the device.
  EXPECT_EQ(r.out, "sorted /Beta/\n1 folders sorted, order verified in 1\n") << Describe(r);
  EXPECT_EQ(again.exitCode, 0) << Describe(again);
  EXPECT_EQ(again.out, "Every folder is in this order already (nothing written).\n") << Describe(again);
}

TEST_P(SortCliTest, QuietPrintsNothingAndVerboseTheNewOrder) {
  MakeDrive();
  image_->mount();
  const ProcessResult verbose = RunSort({"--verbose", "--only", "Beta", Root()});
  image_->unmount();
  image_->mount();
  const ProcessResult quiet = RunSort({"--quiet", "--by", "track", "--only", "Beta", Root()});
  const DiskOrder got = UnmountAndRead();
  EXPECT_EQ(verbose.exitCode, 0) << Describe(verbose);
  EXPECT_EQ(verbose.out.rfind("sorted /Beta/\n  a.mp3\n  b.mp3\n  c.mp3\n  list.m3u\n1 folders sorted", 0), 0u) << Describe(verbose);
  EXPECT_EQ(quiet.exitCode, 0) << Describe(quiet);
  EXPECT_EQ(quiet.out + quiet.err, "");
  EXPECT_EQ(got.at("/Beta/"), (Names{"c.mp3", "b.mp3", "a.mp3", "list.m3u"})) << "the quiet run sorted";
}

// On a terminal a progress line goes to standard error, and is cleared.
TEST_F(SortCliExfatTest, AProgressLineOnATerminal) {
  const std::string tty = findProgram("script");
  if (tty.empty()) GTEST_SKIP() << "script (util-linux) is not installed";
  MakeDrive();
  image_->mount();
  ProcessRequest request;
  request.argv = {tty, "-qec", std::string(QELVO_SORT_PATH) + " --by both " + Root(), "/dev/null"};
  request.env = {"QELVO_LANG=en", "QELVO_CONFIG=/nonexistent/qelvo.conf"};
  const ProcessResult r = runProcess(request);
  UnmountAndRead();
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_NE(r.out.find("\r\033[KSorting"), std::string::npos) << Describe(r);
  EXPECT_NE(r.out.find("\r\033[Ksorted /\r\n"), std::string::npos) << "cleared before the lines: " << Describe(r);
  EXPECT_NE(r.out.find("3 folders sorted"), std::string::npos) << Describe(r);
}

TEST_P(SortCliTest, ListAndDryRunChangeNothingAndListAgreesWithFatsort) {
  MakeDrive();
  const std::string before = ReadBytes(image_->image());
  const DiskOrder onDisk = image_->readOrder();
  image_->mount();
  const ProcessResult list = RunSort({"--list", Root()});
  const ProcessResult dry = RunSort({"--dry-run", "--by", "both", Root()});
  image_->unmount();
  EXPECT_EQ(list.exitCode, 0) << Describe(list);
  EXPECT_EQ(dry.exitCode, 0) << Describe(dry);
  EXPECT_EQ(ListedOrder(list.out), onDisk) << list.out;
  EXPECT_EQ(onDisk, Initial());
  EXPECT_NE(dry.out.find("would sort /\n  a.txt\n  z.txt\n  Beta\n  The Band\n  mcd\n"), std::string::npos) << Describe(dry);
  EXPECT_NE(dry.out.find("folders would be sorted (nothing written)"), std::string::npos) << Describe(dry);
  EXPECT_EQ(image_->readOrder(), onDisk);
  EXPECT_TRUE(image_->check().clean);
  // exfat-fuse marks the volume dirty while mounted and clean again after;
  // fusefat leaves the image as it was.
  if (Kind() == FsKind::fat32) {
    EXPECT_TRUE(ReadBytes(image_->image()) == before) << "the image's bytes changed";
  }
}

TEST_P(SortCliTest, ExitStatusTellsUsageErrorsFailuresAndSuccess) {
  MakeDrive();
  image_->mount();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--by", "colour", Root()}, 2, "--by cannot be colour"},
      {{"--placement"}, 2, "--placement needs a value"},
      {{}, 2, "give one drive or folder"},
      {{Root(), Root()}, 2, "give one drive or folder"},
      {{"--frobnicate", Root()}, 2, "unknown option --frobnicate"},
      {{"--reverse", "--by", "random", Root()}, 2, "--reverse does not go with"},
      {{"--check", "ipod", Root()}, 2, "no such profile: ipod"},
      {{Root() + "/no such folder"}, 1, "was not loaded"},
      {{"--only", "Nowhere", Root()}, 1, "holds no folder Nowhere"},
      // What breaks the profile is named, and the save asks first: refused without --yes.
      {{"--check", "index", Root()}, 1, "does not start with its number"},
      {{"--check", "generic", "--by", "random", Root()}, 0, ""},
  };
  for (const auto& c : cases) {
    const ProcessResult r = RunSort(c.args);
    EXPECT_EQ(r.exitCode, c.status) << Describe(r);
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << Describe(r);
    }
  }
  const DiskOrder got = UnmountAndRead();
  EXPECT_EQ(Mismatches({"random", {}, {}, false}, got), "");
}

TEST_P(SortCliTest, InterruptedSaveIsFoundAndPutRightOnlyWithYes) {
  MakeDrive();
  image_->mount();
  // The save is cut off (SIGKILL) at its 12th change of the disk.
  ProcessRequest cut;
  cut.argv = {QELVO_SORT_PATH, Root()};
  cut.env = {"QELVO_LANG=en", "QELVO_CONFIG=/nonexistent/qelvo.conf", "LD_PRELOAD=" + std::string(QELVO_KILL_SHIM),
             "QELVO_KILL_AT=12", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  const ProcessResult killed = runProcess(cut);
  ASSERT_EQ(killed.signal, SIGKILL) << Describe(killed);
  image_->unmount();
  image_->mount();
  const ProcessResult refused = RunSort({Root()});
  const bool workFolderLeft = fs::exists(image_->mountPoint() / "Qelvo_tmp");
  const ProcessResult putRight = RunSort({"--yes", Root()});
  const DiskOrder got = UnmountAndRead();
  EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
  EXPECT_NE(refused.err.find("stopped at a question (--yes answers it with yes)"), std::string::npos) << Describe(refused);
  EXPECT_NE(refused.err.find("The last save was interrupted."), std::string::npos) << Describe(refused);
  EXPECT_NE(refused.err.find("Quick save: " + Root()), std::string::npos) << "what it found is named: " << Describe(refused);
  EXPECT_TRUE(workFolderLeft) << "refused, nothing was put right";
  EXPECT_EQ(putRight.exitCode, 0) << Describe(putRight);
  EXPECT_FALSE(got.contains("/Qelvo_tmp/"));
  // The recovery puts every file back; the sort then orders every folder it visits.
  const Case sorted = {"name", {}, {{"/", Cases().front().expected.at("/")}, {"/Beta/", Cases().front().expected.at("/Beta/")},
                                    {"/The Band/", Cases().front().expected.at("/The Band/")}}, false};
  EXPECT_EQ(Mismatches(sorted, got), "") << Describe(putRight);
}

TEST(SortCliFolder, QuestionWithoutYesStopsAndYesAnswersIt) {
  // A folder on a drive that keeps no order: the save asks first.
  const fs::path folder = fs::path(testing::TempDir()) / ("qelvo-sort-ext-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "B");
  std::ofstream(folder / "b.txt") << "b";
  std::ofstream(folder / "a.txt") << "a";
  const ProcessResult refused = RunSort({folder.string()});
  const ProcessResult yes = RunSort({"--yes", folder.string()});
  fs::remove_all(folder);
  EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
  EXPECT_NE(refused.err.find("stopped at a question"), std::string::npos) << Describe(refused);
  EXPECT_EQ(refused.out.find("sorted /"), std::string::npos) << Describe(refused);
  EXPECT_EQ(yes.exitCode, 0) << Describe(yes);
  EXPECT_NE(yes.out.find("sorted /\n"), std::string::npos) << Describe(yes);
}

// The user's settings file is read as the window reads it; options override
// it, and --no-settings starts from the defaults.
TEST_F(SortCliExfatTest, TheSettingsFileCountsUnlessOptionsOrNoSettingsSayOtherwise) {
  const fs::path config = fs::path(testing::TempDir()) / ("qelvo-sort-" + std::to_string(getpid()) + ".conf");
  std::ofstream(config) << "[Sort]\nnumbers=true\nplacement=folders\nskip=Beta\n";
  const std::string useIt = "QELVO_CONFIG=" + config.string();
  const struct {
    std::vector<std::string> args;
    DiskOrder expected;
  } cases[] = {
      {{}, {{"/", {"The Band", "Beta", "mcd", "a.txt", "z.txt"}},
            {"/The Band/", {"1 Song.mp3", "2 Song.mp3", "10 Song.mp3"}},
            {"/Beta/", {"c.mp3", "list.m3u", "a.mp3", "b.mp3"}}}},
      {{"--placement", "files", "--skip", "mcd"}, {{"/", {"a.txt", "z.txt", "The Band", "Beta", "mcd"}},
                                                    {"/The Band/", {"1 Song.mp3", "2 Song.mp3", "10 Song.mp3"}},
                                                    {"/Beta/", {"a.mp3", "b.mp3", "c.mp3", "list.m3u"}}}},
      {{"--no-settings"}, {{"/", {"a.txt", "z.txt", "The Band", "Beta", "mcd"}},
                           {"/The Band/", {"1 Song.mp3", "10 Song.mp3", "2 Song.mp3"}},
                           {"/Beta/", {"a.mp3", "b.mp3", "c.mp3", "list.m3u"}}}},
  };
  for (const auto& c : cases) {
    MakeDrive();
    image_->mount();
    std::vector<std::string> args = c.args;
    args.push_back(Root());
    const ProcessResult r = RunSort(args, {useIt});
    const DiskOrder got = UnmountAndRead();
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(Mismatches({"settings", {}, c.expected, false}, got), "") << Describe(r);
  }
  fs::remove(config);
}

// The language follows the environment, as the window's does.
TEST_F(SortCliExfatTest, JapaneseUnderAJapaneseLocale) {
  MakeDrive();
  image_->mount();
  ProcessRequest request;
  request.argv = {QELVO_SORT_PATH, "--only", "Beta", Root()};
  request.env = {"QELVO_LANG=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=ja_JP.UTF-8", "QELVO_CONFIG=/nonexistent/qelvo.conf"};
  const ProcessResult r = runProcess(request);
  UnmountAndRead();
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(r.out, "ソートしました /Beta/\n1 個のフォルダをソートしました、1 個のフォルダで並び順を確かめました\n")
      << Describe(r);
}

// Lines of a file being written by a running program.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// qelvo-sort --watch on Beta, its output in a file: started, the runs it
// has done counted by their "watching" lines, and ended by Ctrl+C.
class Watcher {
 public:
  Watcher(const fs::path& out, const std::string& root, const char* settle) : out_(out) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = open("/dev/null", O_RDWR);
    ProcessRequest request;
    request.argv = {QELVO_SORT_PATH, "--watch", "--settle", settle, "--only", "Beta", root};
    request.env = {"QELVO_LANG=en", "QELVO_CONFIG=/nonexistent/qelvo.conf"};
    pid_ = startProcess(request, nullFd, outFd, outFd);
    close(outFd);
    close(nullFd);
  }
  size_t Watching() const { return Count(ReadBytes(out_), "watching "); }
  bool WaitForWatching(size_t times) const {
    return WaitFor([&] { return Watching() == times; }, std::chrono::seconds(60));
  }
  // Ends it; its exit status.
  int Stop() {
    kill(pid_, SIGINT);
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

 private:
  fs::path out_;
  pid_t pid_;
};

TEST_P(SortCliTest, WatchSortsAFolderAgainAfterFilesAreAdded) {
  MakeDrive();
  image_->mount();
  const fs::path out = image_->folder() / "watch.out";
  Watcher watcher(out, Root(), "1");
  const bool watching = watcher.WaitForWatching(1);
  for (const std::string name : {"zz.mp3", "aa.mp3", "mm.mp3"}) std::ofstream(image_->mountPoint() / "Beta" / name) << name;
  const bool sortedAgain = watcher.WaitForWatching(2);
  const int status = watcher.Stop();
  const DiskOrder got = UnmountAndRead();
  const std::string printed = ReadBytes(out);
  EXPECT_TRUE(watching) << printed;
  EXPECT_TRUE(sortedAgain) << printed;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
  EXPECT_EQ(Count(printed, "sorted /Beta/\n"), 2u) << printed;
  EXPECT_EQ(got.at("/Beta/"), (Names{"a.mp3", "aa.mp3", "b.mp3", "c.mp3", "list.m3u", "mm.mp3", "zz.mp3"})) << printed;
}

// A folder made while it waits is watched too: files copied into it one by
// one, closer together than the settle time, are sorted once, after the last.
TEST_P(SortCliTest, WatchWaitsForACopyIntoANewFolder) {
  MakeDrive();
  image_->mount();
  const fs::path out = image_->folder() / "watch.out";
  Watcher watcher(out, Root(), "2");
  const bool watching = watcher.WaitForWatching(1);
  const fs::path album = image_->mountPoint() / "Beta" / "New";
  fs::create_directory(album);
  // Twelve files 0.3 s apart: the copy lasts longer than the settle time.
  Names copied;
  for (int n = 12; n >= 1; --n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string name = (n < 10 ? "0" : "") + std::to_string(n) + ".mp3";
    std::ofstream(album / name) << name;
    copied.insert(copied.begin(), name);
  }
  const size_t sortsDuringTheCopy = watcher.Watching() - 1;
  const bool sortedAgain = watcher.WaitForWatching(2);
  const int status = watcher.Stop();
  const DiskOrder got = UnmountAndRead();
  const std::string printed = ReadBytes(out);
  EXPECT_TRUE(watching) << printed;
  EXPECT_EQ(sortsDuringTheCopy, 0u) << printed;
  EXPECT_TRUE(sortedAgain) << printed;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
  EXPECT_EQ(got.at("/Beta/New/"), copied) << printed;
}

// The unit's ExecStart with its instance: the helper, given the stick by a
// name that stands for /dev/qelvo/LABEL, finds where it is mounted and sorts it.
TEST_F(SortCliExfatTest, TheUnitsCommandSortsTheMountedStick) {
  const fs::path unit = fs::path(QELVO_SORT_UNIT);
  std::string exec;
  for (std::istringstream lines(ReadBytes(unit)); std::getline(lines, exec);)
    if (exec.rfind("ExecStart=", 0) == 0) break;
  ASSERT_EQ(exec.rfind("ExecStart=", 0), 0u) << ReadBytes(unit);
  const std::string command = exec.substr(10);
  const size_t device = command.find(" /dev/qelvo/%I");
  ASSERT_NE(device, std::string::npos) << command;
  EXPECT_EQ(command.substr(0, device), CMAKE_INSTALL_FULL_LIBEXECDIR "/qelvo/qelvo-sort-stick");

  MakeDrive();
  image_->mount();
  std::string source;
  {
    ProcessRequest findmnt;
    findmnt.argv = {"findmnt", "-n", "-o", "SOURCE", "--target", Root()};
    const ProcessResult found = runProcess(findmnt);
    source = found.out.substr(0, found.out.find('\n'));
  }
  // /dev/qelvo/MUSIC, as the udev rule names it, stands beside the image.
  const fs::path named = image_->folder() / "MUSIC";
  fs::create_symlink(source, named);
  ProcessRequest byHand;
  byHand.argv = {QELVO_SORT_STICK_PATH, named.string()};
  byHand.env = {"QELVO_SORT=" QELVO_SORT_PATH, "QELVO_LANG=en", "QELVO_CONFIG=/nonexistent/qelvo.conf",
                "QELVO_SORT_MOUNT_WAIT=5"};
  const ProcessResult r = runProcess(byHand);
  const DiskOrder got = UnmountAndRead();
  EXPECT_EQ(r.exitCode, 0) << Describe(r) << "\nsource " << source;
  EXPECT_EQ(Mismatches(Cases().front(), got), "") << Describe(r);

  // Not mounted: the helper waits, then says so.
  ProcessRequest unmounted = byHand;
  unmounted.env.back() = "QELVO_SORT_MOUNT_WAIT=1";
  unmounted.argv = {QELVO_SORT_STICK_PATH, image_->image().string()};
  const ProcessResult waited = runProcess(unmounted);
  EXPECT_EQ(waited.exitCode, 1) << Describe(waited);
  EXPECT_NE(waited.err.find("was not mounted within 1 seconds"), std::string::npos) << Describe(waited);
}

INSTANTIATE_TEST_SUITE_P(Drives, SortCliTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const auto& info) { return std::string(fsName(info.param)); });

// systemd's own check of the unit, where systemd-analyze is installed.
TEST(SortCliUnit, SystemdFindsNothingWrongInTheUnit) {
  const std::string analyze = findProgram("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed";
  // The instance needs its device; verify the template through an instance
  // whose ExecStart exists: the built helper stands for the installed one.
  const fs::path folder = fs::path(testing::TempDir()) / ("qelvo-unit-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::string text = ReadBytes(QELVO_SORT_UNIT);
  text = std::regex_replace(text, std::regex("ExecStart=[^ ]*"), "ExecStart=" QELVO_SORT_STICK_PATH);
  std::ofstream(folder / "qelvo-sort@.service") << text;
  fs::create_directories(folder / "runtime");
  ProcessRequest verify;
  verify.argv = {analyze, "verify", "--user", (folder / "qelvo-sort@.service").string()};
  verify.env = {"XDG_RUNTIME_DIR=" + (folder / "runtime").string()};
  const ProcessResult r = runProcess(verify);
  fs::remove_all(folder);
  // Messages about the device unit (absent here) are all it may say.
  std::string other;
  for (const std::string& line : splitLines(r.out + r.err))
    if (!line.empty() && line.find("dev-qelvo") == std::string::npos) other += line + "\n";
  EXPECT_EQ(other, "") << Describe(r);
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
}

}  // namespace
}  // namespace qelvo::test
