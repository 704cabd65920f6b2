// The order writer under failing file operations, in process: every changing
// call of a clean run is made to fail in turn, for each of the three modes,
// and afterwards every file must still exist exactly once with its bytes, the
// user must have been told what went wrong (and only that), and the
// application must be idle. Also: the flush before the originals go, the
// system folders when a deletion fails, links in DeleteTree, and paths that
// do not fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/fs_journal.h"
#include "model/app_state.h"
#include "tests/support/fault_fs.h"
#include "platform/fs.h"
#include "platform/name_codec.h"
#include "app/workers/system_folders.h"
#include "ops/delete_tree.h"
#include "support/in_process.h"
#include "tests/support/fat_image.h"
#include "tests/support/tree_read.h"
#include "tests/support/require_images.h"

namespace {

namespace fs = std::filesystem;
using qelvo::test::FatImage;
using qelvo::test::FillEntry;
using qelvo::test::Contents;
using qelvo::test::ReadBytes;

const std::string kFreeSpace = "コピー先ドライブ %s の空き容量が不足です　";
const std::string kTempLeft = "テンポラリフォルダ %s を削除できませんでした　";
const std::string kPlaceholdersLeft =
    "並び順を保つために %s に作った空のファイル（QLVP0001 など）を削除できませんでした　中身はないので、削除してかまいません　";
const std::string kNotBack = " を元の場所に戻せませんでした（空き容量が足りません）";
// A complete save's message also says that the good copies are there.
const std::string kTempLeftWithCopies =
    kTempLeft + "\\n\\n書き戻せなかったファイルは、このフォルダに元のまま残っています　";
const std::string kTempCreate = "テンポラリフォルダ作成エラー　";
const std::string kOrderDiffers = "次のフォルダの並び順が、ディスク上で表のとおりになっていません　";

std::string WithPath(const std::string& format, const std::string& path) {
  std::string text = format;
  text.replace(text.find("%s"), 2, path);
  return text;
}

bool Changes(const FsCall& c) { return IsChangingCall(c); }

// The injector below the journal, and the journal above it, for one test.
class Injected {
 public:
  Injected() {
    InstallFaultInjector();
    journal_ = std::make_unique<FsJournal>();
  }
  ~Injected() {
    journal_.reset();
    RemoveFaultInjector();
  }
  FsJournal& journal() { return *journal_; }

 private:
  std::unique_ptr<FsJournal> journal_;
};

// ---- trees on disk

bool IsJournal(const fs::path& path) {
  const std::string name = path.filename().string();
  return name == "Qelvo_tmp.journal" || name == "Qelvo_tmp.journal.new";
}

// The journals of a run anywhere below root, and beside it.
std::vector<std::string> JournalsIn(const fs::path& root) {
  std::vector<std::string> found;
  if (fs::exists(root.parent_path() / "Qelvo_tmp.journal")) found.push_back((root.parent_path() / "Qelvo_tmp.journal").string());
  if (!fs::exists(root)) return found;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (IsJournal(e.path())) found.push_back(e.path().string());
  return found;
}

// Everything below root but the run's journals; the entries below skip
// ("Qelvo_tmp") are left out.
Contents ReadTree(const fs::path& root, const std::string& skip = "") {
  Contents c;
  if (!fs::exists(root)) return c;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (IsJournal(it->path())) continue;
    if (!skip.empty() && rel == skip) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory()) {
      c.folders.insert(rel);
    } else {
      c.files[rel] = ReadBytes(it->path());
    }
  }
  return c;
}

void Build(const fs::path& root, const std::vector<FillEntry>& entries) {
  fs::create_directories(root);
  for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
  for (const FillEntry& e : entries) {
    if (e.path.back() == '/') {
      fs::create_directory(root / e.path);
    } else {
      std::ofstream(root / e.path, std::ios::binary) << e.contents;
    }
  }
}

Contents Expected(const std::vector<FillEntry>& entries) {
  Contents c;
  for (const FillEntry& e : entries) {
    if (e.path.back() == '/') {
      c.folders.insert(e.path.substr(0, e.path.size() - 1));
    } else {
      c.files[e.path] = e.contents;
    }
  }
  return c;
}

// Eight entries: files and folders at two depths, an empty folder among them.
const std::vector<FillEntry> kTree = {
    {"b.mp3", "bee"},
    {"Album/"},
    {"Album/2.mp3", "two"},
    {"Album/Disc/"},
    {"Album/Disc/1.mp3", std::string(3000, '1')},
    {"Album/Empty/"},
    {"Album/3.mp3", ""},
    {"a.txt", "a"},
};

// The messages shown, questions left out (their answers are queued by the
// scripts; the questions have tests of their own).
std::vector<std::pair<std::string, std::string>> Messages(const InProcessRun& run) {
  std::vector<std::pair<std::string, std::string>> messages;
  for (const auto& r : run.Records("message"))
    if (r[1] != "question") messages.emplace_back(r[1], r.size() > 2 ? r[2] : "");
  return messages;
}

// The last text the status bar's left part showed.
std::string StatusPart0(const InProcessRun& run) {
  std::string text;
  for (const auto& r : run.Records("status"))
    if (r[1] == "0" && r.size() > 2) text = r[2];
  return text;
}

std::string MenuState(const InProcessRun& run, int command) {
  std::string state;
  for (const auto& r : run.Records("menu"))
    if (r[1] == std::to_string(command)) state = r[2];
  return state;
}

void ExpectIdle(const InProcessRun& run) {
  EXPECT_EQ(busy.load(), 0);
  EXPECT_EQ(MenuState(run, 122), "greyed");
  EXPECT_EQ(MenuState(run, 101), "enabled");
}

// ---- the sweep

enum class Mode { Quick, Complete, Copy };

struct SweepCase {
  const char* name;
  Mode mode;
};

std::ostream& operator<<(std::ostream& os, const SweepCase& c) { return os << c.name; }

// Where one mode works: the target, the place of its temporary folder or copy.
struct Places {
  fs::path target, location, work;
  std::string script;
};

class FaultSweepTest : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelvo-fault-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    const Mode mode = GetParam().mode;
    if (mode == Mode::Complete) {
      // Complete save needs a drive root as its target.
      REQUIRE_IMAGES();
      image_ = std::make_unique<FatImage>(FatImage::makeExfat(16));
      image_->mount();
      p_.target = image_->mountPoint();
    } else {
      p_.target = base_ / "target";
    }
    p_.location = mode == Mode::Quick ? p_.target : base_ / "other";
    p_.work = mode == Mode::Copy ? p_.location : p_.location / "Qelvo_tmp";
    // The folders made here are on the machine's own file system, which keeps
    // no order: the question before writing there is answered yes.
    const std::string launch = "launch " + p_.target.string() + "\nwait\nanswer yes\n";
    const std::string choose = "choose " + p_.location.string() + "\n";
    p_.script = mode == Mode::Quick      ? launch + "command 101\nwait\nstatus\nmenu\n"
                : mode == Mode::Complete ? launch + choose + "command 103\nwait\nstatus\nmenu\n"
                                         : launch + choose + "command 104\nwait\nstatus\nmenu\n";
  }
  void TearDown() override {
    image_.reset();
    fs::remove_all(base_);
  }

  void Reset() {
    Build(p_.target, kTree);
    fs::remove_all(p_.location / "Qelvo_tmp");
    if (GetParam().mode != Mode::Quick) {
      fs::remove_all(p_.location);
      fs::create_directory(p_.location);
    }
  }

  // Whether any original was removed or replaced.
  bool TouchesTarget(const std::vector<FsCall>& calls) const {
    for (const FsCall& c : calls) {
      const bool onTarget = c.path.rfind(p_.target.string() + "/", 0) == 0 || c.other.rfind(p_.target.string() + "/", 0) == 0;
      if (onTarget && c.path.find("Qelvo_tmp") == std::string::npos &&
          (c.op == "DeleteOneFile" || c.op == "RemoveFolder" || c.op == "MoveFileReplace"))
        return true;
    }
    return false;
  }

  // What a run may leave behind, given what it did.
  void CheckOutcome(const InProcessRun& run, const std::vector<FsCall>& calls) {
    const Mode mode = GetParam().mode;
    const Contents expected = Expected(kTree);
    // A complete save's journal on the saved drive has a folder of its own.
    Contents target = ReadTree(p_.target, mode == Mode::Copy ? "" : "Qelvo_tmp");
    // A placeholder whose removal was the failed call stays, empty, and the
    // user is told of the folder that keeps it.
    std::string placeholderFolder;
    for (const FsCall& c : calls) {
      const std::string name = fs::path(c.path).filename().string();
      if (c.op != "DeleteOneFile" || c.result || name.rfind("QLVP", 0) != 0) continue;
      const std::string rel = fs::path(c.path).lexically_relative(p_.target).string();
      if (target.files.count(rel) && target.files.at(rel).empty()) target.files.erase(rel);
      placeholderFolder = fs::path(c.path).parent_path().string();
    }
    const Contents work = ReadTree(p_.work);
    const bool workLeft = mode != Mode::Copy && fs::exists(p_.work);
    if (mode == Mode::Complete && fs::exists(p_.target / "Qelvo_tmp")) {
      EXPECT_TRUE(ReadTree(p_.target / "Qelvo_tmp").files.empty() && ReadTree(p_.target / "Qelvo_tmp").folders.empty());
    }
    // A journal stays only beside what the next load must put right.
    std::vector<std::string> journals = JournalsIn(p_.target);
    for (const std::string& j : JournalsIn(p_.work)) journals.push_back(j);
    // One that could not be deleted tells that the run was finished.
    const std::string finalPhase = mode == Mode::Copy ? "phase 1\n" : "phase 3\n";
    for (const std::string& journal : journals) {
      if (workLeft) continue;
      const std::string text = ReadBytes(journal);
      EXPECT_EQ(text.substr(text.size() - std::min(text.size(), finalPhase.size())), finalPhase) << journal;
    }

    bool tempRefused = false, outPassFailed = false, journalRefused = false;
    std::string backFailedPath;
    for (const FsCall& c : calls) {
      if (c.op == "WriteNewFile" && IsJournal(c.path) && fs::path(c.path).extension() != ".new" && !c.result)
        journalRefused = true;
      // A complete save's journal on the saved drive lives in a folder of its own.
      if (mode == Mode::Complete && c.op == "CreateFolder" && c.path == (p_.target / "Qelvo_tmp").string() && !c.result)
        journalRefused = true;
      // A complete save that cannot record its copies whole stops as a failed
      // out pass does: the originals stay, and so do the copies.
      if (mode == Mode::Complete && (c.op == "WriteNewFile" || c.op == "MoveFileReplace") &&
          c.path.find("Qelvo_tmp.journal.new") != std::string::npos && !c.result && !TouchesTarget(calls))
        outPassFailed = true;
      if (c.op == "CreateFolder" && c.path == p_.work.string() && !c.result) tempRefused = true;
      if ((c.op == (mode == Mode::Quick ? "MoveIntoOwnFolder" : "CopyOneFile")) && !c.result) outPassFailed = true;
      // A folder of the work tree that cannot be made stops the out pass too.
      if (c.op == "CreateFolder" && c.path.rfind(p_.work.string() + "/", 0) == 0 && !c.result)
        outPassFailed = true;
      // The back pass stops at the first entry it cannot put in its place.
      const std::string& placed = c.op == "MoveFileReplace" ? c.other : c.path;
      // (A folder that was never removed refuses to be made again, as wanted.)
      const bool refused = c.op == "MoveFileReplace" || (c.op == "CreateFolder" && !fs::exists(placed));
      if (!c.result && backFailedPath.empty() && refused && placed.rfind(p_.target.string() + "/", 0) == 0 &&
          placed.find("Qelvo_tmp") == std::string::npos)
        backFailedPath = placed;
    }

    // Files: the target keeps every file, or its one copy lies in the work tree.
    for (const auto& [rel, bytes] : target.files)
      EXPECT_EQ(expected.files.count(rel) ? expected.files.at(rel) : "?", bytes) << rel;
    for (const auto& [rel, bytes] : work.files)
      EXPECT_EQ(expected.files.count(rel) ? expected.files.at(rel) : "?", bytes) << "work: " << rel;
    for (const auto& [rel, bytes] : expected.files) {
      const int copies = static_cast<int>(target.files.count(rel) + work.files.count(rel));
      if (mode == Mode::Quick || (mode == Mode::Complete && !outPassFailed)) {
        EXPECT_EQ(copies, 1) << rel;
      } else {
        EXPECT_EQ(target.files.count(rel), 1u) << rel;  // the originals stay
      }
    }
    for (const std::string& folder : expected.folders)
      EXPECT_TRUE(target.folders.count(folder) || work.folders.count(folder)) << "folder lost: " << folder;
    // A failed out pass leaves the target as it was: quick save moves back
    // what it had moved, the copying modes never touched it.
    if (outPassFailed || mode == Mode::Copy) {
      EXPECT_EQ(target, expected);
    }
    if (outPassFailed && mode == Mode::Quick) {
      EXPECT_FALSE(workLeft);
    }

    // Messages: a refused temporary folder; a failed move or copy; a work
    // tree that could not be removed (after a failed copy it holds the copies).
    std::vector<std::pair<std::string, std::string>> shown = Messages(run), wanted;
    // The order is read back (exfat-fuse's from its device): where a failed
    // step of a complete save left an entry out of its place, the read-back
    // names the folder and offers to write again, which the queued yes does.
    if (mode == Mode::Complete)
      std::erase_if(shown, [](const auto& m) { return m.first == "error" && m.second.rfind(kOrderDiffers, 0) == 0; });
    if (tempRefused) {
      wanted.emplace_back("ok", kTempCreate);
    } else if (journalRefused) {
      // Nothing moved before the journal was on disk.
      wanted.emplace_back("error", WithPath(kFreeSpace, p_.location.string()));
      EXPECT_EQ(target, expected);
      EXPECT_FALSE(workLeft);
    } else {
      if (!placeholderFolder.empty()) wanted.emplace_back("warning", WithPath(kPlaceholdersLeft, placeholderFolder));
      if (outPassFailed) wanted.emplace_back("error", WithPath(kFreeSpace, p_.location.string()));
      if (!outPassFailed && !backFailedPath.empty()) {
        // The entry, the reason, and where the rest wait; never a save called done.
        wanted.emplace_back("error", backFailedPath + kNotBack);
        for (auto& [kind, text] : shown)
          if (text.rfind(backFailedPath + kNotBack, 0) == 0 &&
              text.find("作業フォルダ " + p_.work.string() + " に残っています") != std::string::npos)
            text = backFailedPath + kNotBack;
        EXPECT_EQ(StatusPart0(run).rfind("保存できませんでした：空き容量が足りません", 0), 0u) << run.Text();
      } else if (workLeft && (mode == Mode::Quick || !outPassFailed))
        wanted.emplace_back("error", WithPath(mode == Mode::Complete ? kTempLeftWithCopies : kTempLeft, p_.work.string()));
    }
    EXPECT_EQ(shown, wanted) << run.Text();
    // Silence means success: everything in place (and, for a copy, everything copied).
    if (shown.empty()) {
      EXPECT_EQ(target, expected);
      if (mode == Mode::Copy) {
        EXPECT_EQ(work.files, expected.files);
      } else {
        EXPECT_FALSE(workLeft);
      }
    }
    ExpectIdle(run);
  }

  fs::path base_;
  std::unique_ptr<FatImage> image_;
  Places p_;
};

TEST_P(FaultSweepTest, EveryFailingChangeKeepsEveryFileAndIsReported) {
  Injected injected;
  Reset();
  ResetCallCounts();
  injected.journal().Clear();
  const InProcessRun clean = RunScriptInProcess(p_.script);
  const int changing = ChangingCallCount();
  ASSERT_TRUE(Messages(clean).empty()) << clean.Text();
  CheckOutcome(clean, injected.journal().Calls());
  ASSERT_GE(changing, static_cast<int>(kTree.size())) << clean.Text();

  for (int k = 1; k <= changing; ++k) {
    SCOPED_TRACE("changing call " + std::to_string(k) + " of " + std::to_string(changing) + " fails");
    Reset();
    ResetCallCounts();
    FailChangingCall(k);
    injected.journal().Clear();
    const InProcessRun run = RunScriptInProcess(p_.script);
    const std::vector<FsCall> calls = injected.journal().Calls();
    // The fault was injected where it was aimed.
    std::vector<FsCall> changes;
    for (const FsCall& c : calls)
      if (Changes(c)) changes.push_back(c);
    ASSERT_GE(changes.size(), static_cast<size_t>(k));
    const FsCall& failed = changes[k - 1];
    SCOPED_TRACE("the failed call: " + failed.op + " " + failed.path);
    EXPECT_EQ(failed.result, 0);
    CheckOutcome(run, calls);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultSweepTest,
                         ::testing::Values(SweepCase{"quick", Mode::Quick}, SweepCase{"complete", Mode::Complete},
                                           SweepCase{"copy", Mode::Copy}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

class FlushFaultTest : public FaultSweepTest {};

// A failed flush ends a complete save like a failed copy: no original is touched.
TEST_P(FlushFaultTest, FailedFlushDeletesNoOriginal) {
  Injected injected;
  // Which flush is the copies' own (the journal's come before it).
  Reset();
  injected.journal().Clear();
  RunScriptInProcess(p_.script);
  int copiesFlush = 0;
  for (const FsCall& c : injected.journal().Calls()) {
    if (c.op != "FlushToDisk") continue;
    ++copiesFlush;
    if (c.path == p_.work.string()) break;
  }
  Reset();
  ResetCallCounts();
  FailCall(FsOperation::FlushToDisk, copiesFlush);
  injected.journal().Clear();
  const InProcessRun run = RunScriptInProcess(p_.script);
  EXPECT_EQ(CallCount(FsOperation::FlushToDisk), copiesFlush);
  for (const FsCall& c : injected.journal().Calls()) {
    const bool onTarget = c.path.rfind(p_.target.string() + "/", 0) == 0 &&
                          c.path.rfind((p_.target / "Qelvo_tmp").string(), 0) != 0;  // the journal's own folder
    EXPECT_FALSE(onTarget && (c.op == "DeleteOneFile" || c.op == "RemoveFolder" || c.op == "MoveFileReplace"))
        << c.op << " " << c.path;
  }
  // The copies that could not be flushed are named, with the system's reason.
  EXPECT_EQ(Messages(run), (std::vector<std::pair<std::string, std::string>>{
                               {"error", p_.work.string() + " に書き込めませんでした　\\n\\ninjected fault"}}));
  EXPECT_EQ(ReadTree(p_.target, "Qelvo_tmp"), Expected(kTree));
  EXPECT_EQ(ReadTree(p_.work).files, Expected(kTree).files);  // the copies stay on the other drive
  // With the journals, for the next load to take them back.
  EXPECT_TRUE(fs::exists(p_.target / "Qelvo_tmp" / "Qelvo_tmp.journal"));
  EXPECT_TRUE(fs::exists(p_.location / "Qelvo_tmp.journal"));
  ExpectIdle(run);
}

INSTANTIATE_TEST_SUITE_P(CompleteSave, FlushFaultTest, ::testing::Values(SweepCase{"complete", Mode::Complete}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

// ---- system folders whose deletion fails

struct RemovalCase {
  const char* name;
  FsOperation op;
  int k;
  const char* lines;  // the command and what it needs
  std::pair<std::string, std::string> message;
  std::set<std::string> left;  // below the root afterwards
  size_t pickers;              // 1 when the complete save went on to its picker
  std::string status;          // status part 0 afterwards: what went, what did not and why
};

std::ostream& operator<<(std::ostream& os, const RemovalCase& c) { return os << c.name; }

const std::string kSviFailed =
    "System Volume Information の削除に失敗しました　\\n\\nこのドライブの「システムの復元」を無効にする必要があります　";

const RemovalCase kRemovalCases[] = {
    // RECYCLER: its file, then itself; Recycled; System Volume Information: its file, then itself.
    {"file_in_recycler",
     FsOperation::DeleteOneFile,
     1,
     "answer yes\ncommand 114\n",
     {"ok", "RECYCLER の削除に失敗しました　"},
     {"Music", "Music/m.mp3", "RECYCLER", "RECYCLER/a.bin"},
     0,
     "削除しました：Recycled、System Volume Information　削除できませんでした：RECYCLER（空き容量が足りません）"},
    {"last_folder_stops_complete_save",
     FsOperation::RemoveFolder,
     3,
     "answer yes\ncommand 103\nwait\n",
     {"warning", kSviFailed},
     {"Music", "Music/m.mp3", "System Volume Information"},
     0,
     "削除しました：RECYCLER、Recycled　削除できませんでした：System Volume Information（空き容量が足りません）"},
    {"earlier_failure_lets_complete_save_go_on",
     FsOperation::DeleteOneFile,
     1,
     "answer yes\ncommand 103\nwait\n",
     {"ok", "RECYCLER の削除に失敗しました　"},
     {"Music", "Music/m.mp3", "RECYCLER", "RECYCLER/a.bin"},
     1,
     "削除しました：Recycled、System Volume Information　削除できませんでした：RECYCLER（空き容量が足りません）"},
};

class SystemFolderFaultTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(SystemFolderFaultTest, FailedDeletionShowsItsRowAndKeepsTheFlag) {
  REQUIRE_IMAGES();
  const RemovalCase& c = GetParam();
  FatImage img = FatImage::makeExfat(16);
  img.mount();
  img.fill({{"RECYCLER/"},
            {"RECYCLER/a.bin", "a"},
            {"Recycled/"},
            {"System Volume Information/"},
            {"System Volume Information/x", "x"},
            {"Music/"},
            {"Music/m.mp3", "m"}});
  Injected injected;
  ResetCallCounts();
  FailCall(c.op, c.k);
  const InProcessRun run =
      RunScriptInProcess("launch " + img.mountPoint().string() + "\nwait\n" + c.lines + "status\nmenu\n");

  std::vector<std::pair<std::string, std::string>> shown = Messages(run);
  std::erase_if(shown, [](const auto& m) { return m.first == "question"; });
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{c.message})) << run.Text();
  EXPECT_EQ(run.Records("picker").size(), c.pickers) << run.Text();
  EXPECT_EQ(MenuState(run, 114), "enabled");  // a flag is still set
  const auto statuses = run.Records("status");
  ASSERT_EQ(statuses.size(), 2u) << run.Text();
  EXPECT_EQ(statuses[0][2], c.status) << run.Text();
  EXPECT_EQ(busy.load(), 0);
  const Contents left = ReadTree(img.mountPoint());
  std::set<std::string> names(left.folders);
  for (const auto& f : left.files) names.insert(f.first);
  EXPECT_EQ(names, c.left);
}

INSTANTIATE_TEST_SUITE_P(Failures, SystemFolderFaultTest, ::testing::ValuesIn(kRemovalCases),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) { return info.param.name; });

// ---- DeleteTree and links

struct LinkCase {
  const char* name;  // what DeleteTree is given below the parent
  std::set<std::string> left;
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c) { return os << c.name; }

class DeleteTreeLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DeleteTreeLinkTest, LinksGoThemselvesAndTheirTargetsStay) {
  char pattern[] = "/tmp/qelvo-links-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path base = pattern;
  Build(base, {{"outside/"}, {"outside/keep.txt", "keep"}, {"victim/"}, {"victim/f.txt", "f"}, {"victim/sub/"}});
  fs::create_directory_symlink(base / "outside", base / "victim" / "into");
  fs::create_directory_symlink(base / "outside", base / "dirlink");
  fs::create_symlink(base / "outside" / "keep.txt", base / "victim" / "sub" / "filelink");

  const std::u16string parent = DecodeName(base.string());
  const std::u16string name = DecodeName(GetParam().name);
  EXPECT_EQ(DeleteTree(parent.c_str(), name.c_str()), 1);
  std::set<std::string> left;
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it)
    left.insert(it->path().lexically_relative(base).string());
  EXPECT_EQ(left, GetParam().left);
  EXPECT_EQ(ReadBytes(base / "outside" / "keep.txt"), "keep");
  fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Names, DeleteTreeLinkTest,
                         ::testing::Values(LinkCase{"victim", {"outside", "outside/keep.txt", "dirlink"}},
                                           LinkCase{"dirlink",
                                                    {"outside", "outside/keep.txt", "victim", "victim/f.txt",
                                                     "victim/sub", "victim/sub/filelink", "victim/into"}},
                                           LinkCase{"missing",
                                                    {"outside", "outside/keep.txt", "dirlink", "victim", "victim/f.txt",
                                                     "victim/sub", "victim/sub/filelink", "victim/into"}},
                                           LinkCase{".",
                                                    {"outside", "outside/keep.txt", "dirlink", "victim", "victim/f.txt",
                                                     "victim/sub", "victim/sub/filelink", "victim/into"}}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                           return std::string(info.param.name) == "." ? std::string("dot")
                                                                      : std::string(info.param.name);
                         });

// ---- paths that do not fit

struct LongPathCase {
  const char* name;
  Mode mode;
};

std::ostream& operator<<(std::ostream& os, const LongPathCase& c) { return os << c.name; }

class LongPathTest : public ::testing::TestWithParam<LongPathCase> {};

// Folders of 200 units nested below nothing until the path (root included)
// reaches about length units: "D…D/D…D/…/", each level an entry of its own.
std::vector<FillEntry> FolderChain(size_t rootLength, size_t length, std::string* chain) {
  std::vector<FillEntry> folders;
  chain->clear();
  while (rootLength + 1 + chain->size() + 201 <= length) {
    *chain += std::string(200, 'D') + "/";
    folders.push_back({*chain});
  }
  return folders;
}

// A work path of kMaxPath units or more fails that entry before anything is
// done to it.
TEST_P(LongPathTest, EntryWhoseWorkPathDoesNotFitFailsUntouched) {
  char pattern[] = "/tmp/qelvo-long-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path base = pattern;
  const fs::path target = base / "t";
  const bool quick = GetParam().mode == Mode::Quick;
  // Quick: the source path is kMaxPath - 6 units and its work path 10 more.
  // Copy: the destination is so deep that only the short names fit below it.
  const size_t rootLength = target.string().size();
  std::string chain;
  std::vector<FillEntry> tree = {{"a.mp3", "a"}};
  std::string longName = std::string(40, 'L');
  if (quick) {
    const std::vector<FillEntry> folders = FolderChain(rootLength, kMaxPath - 6 - 41, &chain);
    tree.insert(tree.end(), folders.begin(), folders.end());
    longName = chain + std::string(kMaxPath - 6 - rootLength - 1 - chain.size(), 'L');
  }
  tree.push_back({longName, "long"});
  tree.push_back({"z.mp3", "z"});
  std::string destChain;
  FolderChain(base.string().size(), kMaxPath - 30, &destChain);
  destChain += std::string(kMaxPath - 30 - base.string().size() - 1 - destChain.size(), 'd');
  const fs::path dest = base / destChain;
  ASSERT_EQ(dest.string().size(), size_t{kMaxPath - 30});
  Build(target, tree);
  fs::create_directories(dest);
  const std::string leaf = longName.substr(longName.rfind('/') + 1);

  Injected injected;
  const InProcessRun run = RunScriptInProcess(
      "launch " + target.string() + "\nwait\n" +
      "answer yes\n" +
      (quick ? std::string("command 101\nwait\nstatus\nmenu\n") : "choose " + dest.string() + "\ncommand 104\nwait\nmenu\n"));
  const std::string longPath = (target / longName).string();
  ASSERT_EQ(DecodeName(longPath).size(), quick ? size_t{kMaxPath - 6} : rootLength + 41);
  for (const FsCall& c : injected.journal().Calls())
    EXPECT_TRUE(c.path != longPath && c.other.find(leaf) == std::string::npos)
        << c.op << " " << c.path.substr(0, 80) << " " << c.other.substr(0, 80);
  // The entry itself is named: its own path fits, the one it would take does not.
  EXPECT_EQ(Messages(run), (std::vector<std::pair<std::string, std::string>>{
                               {"error", "パスが長すぎて書き込めません　" + longPath + "　"}}))
      << run.Text().substr(0, 400);
  EXPECT_EQ(ReadTree(target), Expected(tree));
  const Contents copied = ReadTree(dest);
  for (const auto& [rel, bytes] : copied.files) EXPECT_TRUE(rel == "a.mp3" || rel == "z.mp3") << rel;
  ExpectIdle(run);
  fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Modes, LongPathTest,
                         ::testing::Values(LongPathCase{"quick", Mode::Quick}, LongPathCase{"copy", Mode::Copy}),
                         [](const ::testing::TestParamInfo<LongPathCase>& info) { return info.param.name; });

}  // namespace
