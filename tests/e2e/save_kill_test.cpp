// qelvo-script killed with SIGKILL at points spread over a quick save, a
// complete save and a copy, on exFAT and FAT32 (the kill shim counts the
// calls that change a file system and kills just before the chosen one).
// Then the program is started again on the same drive and told yes: every
// file must be at its path once with its bytes, no work folder or journal
// left, both file systems clean, and the order on disk the old one or the
// new one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fat_image.h"
#include "tests/support/fault_fs.h"
#include "tests/support/fs_journal.h"
#include "tests/support/in_process.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"
#include "tests/support/tree_read.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

// What is below root; nothing when root is not there (any more).
Contents ReadTreeIfThere(const fs::path& root) { return fs::exists(root) ? ReadTree(root) : Contents{}; }

// The calls the kill shim traced: number, call and path, in order.
struct TracedCall {
  long number;
  std::string call, path;
};
std::vector<TracedCall> ReadTrace(const fs::path& file) {
  std::vector<TracedCall> calls;
  std::istringstream trace(ReadBytes(file));
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    TracedCall traced{};
    fields >> traced.number >> traced.call;
    std::getline(fields, traced.path);
    if (!traced.path.empty()) traced.path.erase(0, 1);  // the blank after the call
    calls.push_back(traced);
  }
  return calls;
}

struct KillCase {
  const char* name;
  FsKind kind;
  int command;  // 101 quick save, 103 complete save, 104 copy
};

std::ostream& operator<<(std::ostream& os, const KillCase& c) { return os << c.name; }

class KillFixture : public ::testing::Test {
 protected:
  // An album with a disc folder, shuffled so that sorting by name has work;
  // one file large enough to be copied in several writes.
  void SetUp() override {
    REQUIRE_IMAGES();
    std::mt19937 random(20261223);
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) names.push_back("Album/track " + std::to_string(i) + ".mp3");
    for (int i = 0; i < 6; ++i) names.push_back("Album/CD2/part " + std::to_string(i) + ".mp3");
    names.push_back("Album/CD2/zz long name of the very last part of the album.mp3");
    std::shuffle(names.begin(), names.end(), random);
    entries_ = {{"b root.txt", "b"}, {"Album/"}, {"Album/CD2/"}, {"a root.txt", "a"}};
    for (const std::string& name : names) {
      std::string bytes = name + std::string(random() % 900, '#');
      if (name.find("track 7.") != std::string::npos) bytes += std::string(600 * 1024, 'L');
      entries_.push_back({name, bytes});
    }
    for (const FillEntry& e : entries_) {
      if (e.path.back() == '/') {
        expected_.folders.insert(e.path.substr(0, e.path.size() - 1));
      } else {
        expected_.files[e.path] = e.contents;
      }
    }
  }

  static std::string SaveScript(int command, const fs::path& target, const fs::path& other) {
    std::string script = "launch " + target.string() + "\nwait\nselect Album\ncommand 108\nwait\n";
    script += "select Album/CD2\ncommand 108\nwait\nselect Album\n";
    if (command != 101) script += "choose " + other.string() + "\n";
    return script + "command " + std::to_string(command) + "\nwait\n";
  }

  // Fills the target and keeps both drives as they are now, for Restore;
  // returns the target's order then (both left unmounted).
  DiskOrder KeepPristine(FatImage& target, FatImage& other) {
    target.mount();
    target.fill(entries_);
    target.unmount();
    pristineTarget_ = target.folder() / "pristine.img";
    pristineOther_ = other.folder() / "pristine.img";
    fs::copy_file(target.image(), pristineTarget_);
    fs::copy_file(other.image(), pristineOther_);
    return target.readOrder();
  }

  // Puts both drives back as they were before the first save.
  void Restore(FatImage& target, FatImage& other) {
    for (FatImage* img : {&target, &other}) {
      if (img->mounted()) img->unmount();
    }
    fs::copy_file(pristineTarget_, target.image(), fs::copy_options::overwrite_existing);
    fs::copy_file(pristineOther_, other.image(), fs::copy_options::overwrite_existing);
    target.mount();
    other.mount();
  }

  // Runs the save with the shim; returns how the process ended.
  int RunSave(const std::string& script, const std::vector<std::string>& env) const {
    ScriptOptions options;
    options.env = env;
    options.env.push_back("LD_PRELOAD=" + std::string(QELVO_KILL_SHIM));
    options.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
    const ScriptResult run = runScript(script, options);
    return run.exitCode();
  }

  std::vector<FillEntry> entries_;
  Contents expected_;
  fs::path pristineTarget_, pristineOther_;
};

class SaveKillTest : public KillFixture, public ::testing::WithParamInterface<KillCase> {};

TEST_P(SaveKillTest, EveryKillPointIsPutRightOnTheNextStart) {
  const KillCase& c = GetParam();
  FatImage target = FatImage::make(c.kind);
  FatImage other = FatImage::make(c.kind);
  const DiskOrder before = KeepPristine(target, other);
  const fs::path root = target.mountPoint();
  const fs::path otherRoot = other.mountPoint();
  const std::string script = SaveScript(c.command, root, otherRoot);
  const fs::path countFile = target.folder() / "count";

  // A save left alone: how many changes it makes, and the order it leaves.
  Restore(target, other);
  const fs::path traceFile = target.folder() / "trace";
  ASSERT_EQ(RunSave(script, {"QELVO_KILL_COUNT=" + countFile.string(), "QELVO_KILL_TRACE=" + traceFile.string()}), 0);
  const long total = std::stol(ReadBytes(countFile));
  ASSERT_GT(total, 40);
  const Contents copied = ReadTreeIfThere(otherRoot);
  // Points spread over the run, and one inside the write of the large file
  // at its place (complete save's back pass, copy): it is then there in part.
  std::vector<long> points;
  for (int j = 0; j < 12; ++j) points.push_back(1 + (total - 1) * j / 11);
  std::vector<long> largeWrites;
  const std::string largeAt = ((c.command == 104 ? otherRoot : root / "Album") / "track 7.mp3").string();
  for (const TracedCall& traced : ReadTrace(traceFile))
    if (traced.call == "write" && traced.path == largeAt) largeWrites.push_back(traced.number);
  if (c.command != 101) {
    ASSERT_GE(largeWrites.size(), 2u) << "the large file is written in more than one piece";
    points.push_back(largeWrites[1]);
  }
  target.unmount();
  const DiskOrder after = target.readOrder();
  target.mount();
  if (c.command != 104) {
    ASSERT_NE(after, before) << "the sort changed nothing: the test would prove nothing";
  }

  for (size_t point = 0; point < points.size(); ++point) {
    const long k = points[point];
    SCOPED_TRACE("killed before change " + std::to_string(k) + " of " + std::to_string(total));
    Restore(target, other);
    const int status = RunSave(script, {"QELVO_KILL_AT=" + std::to_string(k)});
    EXPECT_NE(status, 0) << "the save was not cut off";

    // What the kill left: every file still has a whole copy somewhere.
    const Contents leftTarget = ReadTreeIfThere(root);
    const Contents leftOther = ReadTreeIfThere(otherRoot);
    for (const auto& [rel, bytes] : expected_.files) {
      const std::string name = rel.substr(rel.find('/') + 1);
      const bool whole = (leftTarget.files.count(rel) && leftTarget.files.at(rel) == bytes) ||
                         (leftTarget.files.count("Album/Qelvo_tmp/" + name) &&
                          leftTarget.files.at("Album/Qelvo_tmp/" + name) == bytes) ||
                         (leftOther.files.count("Qelvo_tmp/" + rel) && leftOther.files.at("Qelvo_tmp/" + rel) == bytes);
      EXPECT_TRUE(whole) << rel << " has no whole copy after the kill";
    }
    std::cout << c.name << " k=" << k << "/" << total << " left:\n"
              << Describe(leftTarget) << "-- other drive:\n" << Describe(leftOther);

    // The next start puts it right. A complete save is found from either
    // drive; with the other drive away, nothing is touched; and a recovery
    // cut off in turn is finished by the one after it.
    auto recoverOn = [&](const fs::path& drive) {
      return runScript("answer yes\nlaunch " + drive.string() + "\nwait\nstatus\n");
    };
    const int variant = static_cast<int>(point % 3);
    fs::path loaded = c.command == 104 ? otherRoot : root;
    if (c.command == 103 && variant == 1) loaded = otherRoot;
    if (c.command == 103 && variant == 2 && leftOther.files.size() + leftOther.folders.size() > 0) {
      other.unmount();
      const ScriptResult away = recoverOn(root);
      auto usersFiles = [](Contents tree) {
        std::erase_if(tree.files, [](const auto& f) { return f.first.rfind("Qelvo_tmp/", 0) == 0; });
        return tree.files;
      };
      EXPECT_EQ(usersFiles(ReadTreeIfThere(root)), usersFiles(leftTarget))
          << "changed with the temporary drive away\n" << away.describe();
      other.mount();
    }
    if (variant == 1 || (c.command != 103 && variant == 2)) {
      ScriptOptions cut;
      cut.env = {"LD_PRELOAD=" + std::string(QELVO_KILL_SHIM), "QELVO_KILL_AT=" + std::to_string(5 + point),
                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
      runScript("answer yes\nlaunch " + loaded.string() + "\nwait\n", cut);
    }
    const ScriptResult again = recoverOn(loaded);
    // What the other drive's side did not reach (a complete save found from
    // the temporary drive before its journal there was written) the saved
    // drive's load finishes.
    if (c.command == 103 && loaded == otherRoot && fs::exists(root / "Qelvo_tmp")) recoverOn(root);
    // And what the saved drive's load could not reach (its journal cleared
    // while the temporary drive was away) the temporary drive's load does.
    if (c.command == 103 && fs::exists(otherRoot / "Qelvo_tmp.journal")) recoverOn(otherRoot);
    EXPECT_EQ(again.exitCode(), 0) << again.describe();
    std::vector<Record> warnings = again.records("message");
    std::erase_if(warnings, [](const Record& m) { return m.size() > 1 && m[1] == "question"; });
    EXPECT_TRUE(warnings.empty()) << again.describe();
    std::cout << "  status: " << statusText(again, 0).value_or("") << "\n";

    EXPECT_EQ(ReadTreeIfThere(root), expected_) << Describe(ReadTreeIfThere(root));
    const Contents otherAfter = ReadTreeIfThere(otherRoot);
    if (c.command == 104) {
      // The copy is whole, or gone.
      EXPECT_TRUE(otherAfter == copied || otherAfter == Contents{}) << Describe(otherAfter);
    } else {
      EXPECT_EQ(otherAfter, Contents{}) << Describe(otherAfter);
    }
    target.unmount();
    other.unmount();
    const CheckResult checkTarget = target.check();
    const CheckResult checkOther = other.check();
    EXPECT_TRUE(checkTarget.clean) << checkTarget.output;
    EXPECT_TRUE(checkOther.clean) << checkOther.output;
    const DiskOrder order = target.readOrder();
    EXPECT_TRUE(order == before || order == after) << "the order on disk is neither the old nor the new one";
    target.mount();
    other.mount();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveKillTest,
                         ::testing::Values(KillCase{"quick_exfat", FsKind::exfat, 101},
                                           KillCase{"quick_fat32", FsKind::fat32, 101},
                                           KillCase{"complete_exfat", FsKind::exfat, 103},
                                           KillCase{"complete_fat32", FsKind::fat32, 103},
                                           KillCase{"copy_exfat", FsKind::exfat, 104},
                                           KillCase{"copy_fat32", FsKind::fat32, 104}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return info.param.name; });


// A folder with a hole in front, where the work folder is made: it passes to
// the front of the emptied folder under a second name and back. Killed at
// each of the calls that move it, the next start puts everything right.
TEST_F(KillFixture, AQuickSaveCutOffWhileItsWorkFolderPassesToTheFrontIsPutRight) {
  FatImage target = FatImage::make(FsKind::exfat);
  FatImage other = FatImage::make(FsKind::exfat);
  const std::string gone = "Album/gone, a long name in front of the others.mp3";
  entries_.insert(entries_.begin() + 2, FillEntry{gone, "gone"});
  KeepPristine(target, other);
  target.mount();
  fs::remove(target.mountPoint() / gone);
  target.unmount();
  fs::copy_file(target.image(), pristineTarget_, fs::copy_options::overwrite_existing);
  const fs::path root = target.mountPoint();
  const std::string script = SaveScript(101, root, other.mountPoint());

  Restore(target, other);
  const fs::path countFile = target.folder() / "count";
  const fs::path traceFile = target.folder() / "trace";
  ASSERT_EQ(RunSave(script, {"QELVO_KILL_COUNT=" + countFile.string(), "QELVO_KILL_TRACE=" + traceFile.string()}), 0);
  ASSERT_EQ(ReadTreeIfThere(root), expected_);
  const std::string album = (root / "Album").string();
  std::vector<long> points;
  for (const TracedCall& traced : ReadTrace(traceFile))
    if (traced.call.rfind("rename", 0) == 0 &&
        (traced.path == album + "/Qelvo_tmp.refill" || traced.path == album + "/Qelvo_tmp"))
      points.push_back(traced.number);
  // Each move of it is one or two calls (a rename the driver may refuse first).
  ASSERT_GE(points.size(), 2u) << "the work folder went to the front and back under its own name";
  points.push_back(points.back() + 1);  // the first change after it is back

  for (const long k : points) {
    SCOPED_TRACE("killed before change " + std::to_string(k));
    Restore(target, other);
    EXPECT_NE(RunSave(script, {"QELVO_KILL_AT=" + std::to_string(k)}), 0) << "the save was not cut off";
    const ScriptResult again = runScript("answer yes\nlaunch " + root.string() + "\nwait\nstatus\n");
    EXPECT_EQ(again.exitCode(), 0) << again.describe();
    std::vector<Record> warnings = again.records("message");
    std::erase_if(warnings, [](const Record& m) { return m.size() > 1 && m[1] == "question"; });
    EXPECT_TRUE(warnings.empty()) << again.describe();
    EXPECT_EQ(ReadTreeIfThere(root), expected_) << Describe(ReadTreeIfThere(root));
    target.unmount();
    const CheckResult check = target.check();
    EXPECT_TRUE(check.clean) << check.output;
    target.mount();
  }
}

// A FAT32 driver killed where it is never writes back its hint of the free
// cluster count (FSInfo); the count is advisory, and fsck's only complaint
// then. Anything else is a fault.
bool CleanButForTheFreeCount(const CheckResult& check) {
  if (check.clean) return true;
  std::istringstream lines(check.output);
  bool freeCount = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Free cluster summary wrong", 0) == 0) {
      freeCount = true;
    } else if (!(line.empty() || line.rfind("fsck.fat ", 0) == 0 || line == "  Auto-correcting." ||
                 line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos)) {
      return false;
    }
  }
  return freeCount;
}

class PulledDriveTest : public KillFixture, public ::testing::WithParamInterface<FsKind> {};

// The stick pulled out in the middle of a quick save: the driver dies at
// an exact change (the program stopped there meanwhile), the program meets
// a drive that is gone; plugged in again, the next start puts it right.
TEST_P(PulledDriveTest, AQuickSaveCutOffByAPulledDriveIsPutRight) {
  FatImage target = FatImage::make(GetParam());
  FatImage other = FatImage::make(GetParam());
  const DiskOrder before = KeepPristine(target, other);
  const fs::path root = target.mountPoint();
  const std::string script = SaveScript(101, root, other.mountPoint());
  const fs::path countFile = target.folder() / "count";
  Restore(target, other);
  ASSERT_EQ(RunSave(script, {"QELVO_KILL_COUNT=" + countFile.string()}), 0);
  const long total = std::stol(ReadBytes(countFile));
  target.unmount();
  const DiskOrder after = target.readOrder();
  target.mount();

  for (const long k : {total / 5, total / 2, total * 4 / 5}) {
    SCOPED_TRACE("pulled before change " + std::to_string(k) + " of " + std::to_string(total));
    Restore(target, other);
    const fs::path scriptFile = target.folder() / "save.script";
    std::ofstream(scriptFile) << script;
    ProcessRequest request;
    request.argv = {scriptPath(), scriptFile.string()};
    request.env = {"LD_PRELOAD=" + std::string(QELVO_KILL_SHIM), "QELVO_KILL_AT=" + std::to_string(k),
                   "QELVO_KILL_HOW=stop", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    const pid_t pid = startProcess(request, devNull, devNull, devNull);
    ::close(devNull);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the save ended before change " << k;
    target.pull();
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the program must meet a pulled drive without crashing";

    target.mount();
    const ScriptResult again = runScript("answer yes\nlaunch " + root.string() + "\nwait\nstatus\n");
    std::vector<Record> warnings = again.records("message");
    std::erase_if(warnings, [](const Record& m) { return m.size() > 1 && m[1] == "question"; });
    EXPECT_TRUE(warnings.empty()) << again.describe();
    std::cout << fsName(GetParam()) << " pulled at " << k << "/" << total << ": "
              << statusText(again, 0).value_or("") << "\n";
    EXPECT_EQ(ReadTreeIfThere(root), expected_) << Describe(ReadTreeIfThere(root));
    target.unmount();
    const CheckResult check = target.check();
    EXPECT_TRUE(CleanButForTheFreeCount(check)) << check.output;
    const DiskOrder order = target.readOrder();
    EXPECT_TRUE(order == before || order == after) << "the order on disk is neither the old nor the new one";
    target.mount();
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, PulledDriveTest, ::testing::Values(FsKind::exfat, FsKind::fat32),
                         [](const ::testing::TestParamInfo<FsKind>& info) { return std::string(fsName(info.param)); });

class ChangedAfterTheCutTest : public KillFixture, public ::testing::WithParamInterface<FsKind> {
 protected:
  static constexpr char kChanged[] = "Album/track 3.mp3";
  static constexpr char kNewer[] = "retagged by another program";

  // Fills both drives, cuts a complete save off at its second removal of an
  // original (the first has gone, the rest are there, every copy whole),
  // then changes kChanged as another program would. Returns its time before.
  fs::file_time_type CutAndChange(FatImage& target, FatImage& other) {
    KeepPristine(target, other);
    const fs::path root = target.mountPoint();
    const std::string script = SaveScript(103, root, other.mountPoint());
    Restore(target, other);
    const fs::path traceFile = target.folder() / "trace";
    EXPECT_EQ(RunSave(script, {"QELVO_KILL_TRACE=" + traceFile.string()}), 0);
    std::vector<long> removals;
    for (const TracedCall& traced : ReadTrace(traceFile))
      if (traced.call == "unlink" && traced.path.rfind(root.string() + "/", 0) == 0 &&
          traced.path.find("Qelvo_tmp") == std::string::npos)
        removals.push_back(traced.number);
    EXPECT_GE(removals.size(), 2u) << "the save removed no originals";
    Restore(target, other);
    if (removals.size() < 2) return {};
    EXPECT_NE(RunSave(script, {"QELVO_KILL_AT=" + std::to_string(removals[1])}), 0) << "the save was not cut off";
    EXPECT_TRUE(fs::exists(root / kChanged)) << "the original to change is gone already";
    // Changed where FAT's two-second step shows it: its time is the save's
    // record of it until then.
    const auto recorded = fs::last_write_time(root / kChanged);
    while (fs::file_time_type::clock::now() - recorded < std::chrono::milliseconds(2500))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ofstream(root / kChanged, std::ios::binary | std::ios::trunc) << kNewer;
    return recorded;
  }

  Contents Wanted() const {
    Contents wanted = expected_;
    wanted.files[kChanged] = kNewer;
    return wanted;
  }
};

// A complete save cut off while it removed the originals, and one of the
// originals still there changed by another program before the next start:
// that file is the newer one, and the recovery keeps it, bytes and time,
// instead of writing its older copy over it.
TEST_P(ChangedAfterTheCutTest, TheChangedOriginalIsKept) {
  FatImage target = FatImage::make(GetParam());
  FatImage other = FatImage::make(GetParam());
  const auto recorded = CutAndChange(target, other);
  ASSERT_FALSE(HasFailure());
  const fs::path root = target.mountPoint();
  const ScriptResult again = runScript("answer yes\nlaunch " + root.string() + "\nwait\nstatus\n");
  EXPECT_EQ(again.exitCode(), 0) << again.describe();
  EXPECT_EQ(ReadTreeIfThere(root), Wanted()) << Describe(ReadTreeIfThere(root)) << again.describe();
  EXPECT_EQ(ReadTreeIfThere(other.mountPoint()), Contents{}) << Describe(ReadTreeIfThere(other.mountPoint()));
  EXPECT_GE(fs::last_write_time(root / kChanged) - recorded, std::chrono::seconds(2))
      << "the newer file was given its old time back";
  target.unmount();
  other.unmount();
  const CheckResult checkTarget = target.check();
  EXPECT_TRUE(checkTarget.clean) << checkTarget.output;
}

// The same, with the older copy of the changed file refusing to be deleted:
// nothing is written back (the copy would go over the newer file), the
// copies and the journal stay, and the next start, with the copy deletable
// again, finishes.
TEST_P(ChangedAfterTheCutTest, ACopyThatCannotGoStopsTheWriteBack) {
  FatImage target = FatImage::make(GetParam());
  FatImage other = FatImage::make(GetParam());
  CutAndChange(target, other);
  ASSERT_FALSE(HasFailure());
  const fs::path root = target.mountPoint();
  const fs::path otherRoot = other.mountPoint();
  const std::string copy = (otherRoot / "Qelvo_tmp" / kChanged).string();
  const std::string recover = "answer yes\nlaunch " + root.string() + "\nwait\n";

  // Which deletion is the copy's: found on a run over a snapshot of both drives.
  target.unmount();
  other.unmount();
  const fs::path snapshotTarget = target.folder() / "cut.img", snapshotOther = other.folder() / "cut.img";
  fs::copy_file(target.image(), snapshotTarget);
  fs::copy_file(other.image(), snapshotOther);
  target.mount();
  other.mount();
  int copyDeletion = 0;
  {
    FsJournal calls;
    RunScriptInProcess(recover);
    int deletions = 0;
    for (const FsCall& call : calls.Calls()) {
      if (call.op != "DeleteOneFile") continue;
      ++deletions;
      if (call.path == copy) copyDeletion = deletions;
    }
  }
  ASSERT_GT(copyDeletion, 0) << "the recovery did not delete the older copy";
  target.unmount();
  other.unmount();
  fs::copy_file(snapshotTarget, target.image(), fs::copy_options::overwrite_existing);
  fs::copy_file(snapshotOther, other.image(), fs::copy_options::overwrite_existing);
  target.mount();
  other.mount();

  InstallFaultInjector();
  FailCallWith(FsOperation::DeleteOneFile, copyDeletion, FsError::ReadOnly);
  const InProcessRun refused = RunScriptInProcess(recover);
  RemoveFaultInjector();
  const Contents leftTarget = ReadTreeIfThere(root);
  const Contents leftOther = ReadTreeIfThere(otherRoot);
  EXPECT_EQ(leftTarget.files.at(kChanged), kNewer) << refused.Text();
  EXPECT_TRUE(fs::exists(copy)) << "the older copy stays where it is";
  for (const auto& [rel, bytes] : expected_.files) {
    if (rel == kChanged) continue;
    const bool whole = (leftTarget.files.count(rel) && leftTarget.files.at(rel) == bytes) ||
                       (leftOther.files.count("Qelvo_tmp/" + rel) && leftOther.files.at("Qelvo_tmp/" + rel) == bytes);
    EXPECT_TRUE(whole) << rel << " has no whole copy\n" << refused.Text();
  }
  EXPECT_TRUE(fs::exists(otherRoot / "Qelvo_tmp.journal")) << "the journal stays for the next start";
  bool told = false;
  for (const auto& message : refused.Records("message"))
    told = told || (message.size() > 2 && message[2].find("元の場所へ戻せなかったファイルが") != std::string::npos);
  EXPECT_TRUE(told) << "the user is told that files stay in the work folder\n" << refused.Text();

  const ScriptResult again = runScript(recover + "status\n");
  EXPECT_EQ(again.exitCode(), 0) << again.describe();
  EXPECT_EQ(ReadTreeIfThere(root), Wanted()) << Describe(ReadTreeIfThere(root)) << again.describe();
  EXPECT_EQ(ReadTreeIfThere(otherRoot), Contents{}) << Describe(ReadTreeIfThere(otherRoot));
  target.unmount();
  other.unmount();
  const CheckResult checkTarget = target.check();
  EXPECT_TRUE(checkTarget.clean) << checkTarget.output;
}

// On exFAT: the FUSE FAT32 driver stamps no time on a write, so a change
// there does not show in the file's time.
INSTANTIATE_TEST_SUITE_P(Drives, ChangedAfterTheCutTest, ::testing::Values(FsKind::exfat),
                         [](const ::testing::TestParamInfo<FsKind>& info) { return std::string(fsName(info.param)); });

struct BadJournal {
  const char* name;
  std::string (*damage)(const std::string& text);
  const char* said;  // what the warning says of it
};

std::ostream& operator<<(std::ostream& os, const BadJournal& c) { return os << c.name; }

class BadJournalTest : public KillFixture, public ::testing::WithParamInterface<BadJournal> {};

// A journal that cannot be proven never moves or deletes anything: the load
// names it and what is wrong with it, and leaves every file where it is.
TEST_P(BadJournalTest, IsNamedAndNothingMoves) {
  const BadJournal& c = GetParam();
  FatImage target = FatImage::make(FsKind::exfat);
  FatImage other = FatImage::make(FsKind::exfat);
  KeepPristine(target, other);
  Restore(target, other);
  const fs::path root = target.mountPoint();
  const std::string script =
      "launch " + root.string() + "\nwait\nselect Album\ncommand 108\nwait\nselect Album\ncommand 101\nwait\n";
  // Half way through the out pass.
  ASSERT_NE(RunSave(script, {"QELVO_KILL_AT=20"}), 0);
  const fs::path journal = root / "Album" / "Qelvo_tmp" / "Qelvo_tmp.journal";
  ASSERT_TRUE(fs::exists(journal));
  const std::string damaged = c.damage(ReadBytes(journal));
  fs::remove(journal);
  std::ofstream(journal, std::ios::binary) << damaged;
  const Contents left = ReadTreeIfThere(root);

  const ScriptResult again = runScript("answer yes\nlaunch " + root.string() + "\nwait\n");
  const std::vector<Record> messages = again.records("message");
  ASSERT_EQ(messages.size(), 1u) << again.describe();
  EXPECT_EQ(messages[0][1], "warning");
  EXPECT_EQ(unescapeText(messages[0][2]), "保存の記録 " + journal.string() + " は" + c.said +
                                              "　\n\nファイルには手を付けず、そのままにします　");
  EXPECT_EQ(ReadTreeIfThere(root), left);
  target.unmount();
  const CheckResult check = target.check();
  EXPECT_TRUE(check.clean) << check.output;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BadJournalTest,
    ::testing::Values(
        BadJournal{"truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }, "途中で切れています"},
        BadJournal{"corrupted",
                   [](const std::string& t) {
                     std::string d = t;
                     d[d.find("track")] = 'T';
                     return d;
                   },
                   "壊れています"},
        BadJournal{"foreign", [](const std::string&) { return std::string("#EXTM3U\ntrack 1.mp3\n"); },
                   "このプログラムの記録ではありません"}),
    [](const ::testing::TestParamInfo<BadJournal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qelvo::test
