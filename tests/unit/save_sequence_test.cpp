// The save's sequence (RunSave) called directly, over drives in memory and
// the fault injector, with no window: each file operation fails in turn at
// each of its calls during a quick save and a complete save, and the
// outcome must say how far the save got, why it stopped (the injected
// reason) and what failed, while every entry is still there exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/workers/recovery.h"
#include "app/widgets.h"
#include "frontends/script/script_state.h"
#include "model/entry_table.h"
#include "ops/block_moves.h"
#include "ops/scan.h"
#include "ops/whole_file.h"
#include "ops/save_sequence.h"
#include "platform/name_codec.h"
#include "support/fs_journal.h"
#include "tests/support/fault_fs.h"
#include "tests/support/memory_fs.h"

namespace {

using qelvo::test::MemoryDrives;
using Tree = std::vector<std::pair<std::string, std::string>>;

// Eight entries: files and folders at two depths, an empty folder among them.
const Tree kTree = {
    {"b.mp3", "bee"},         {"Album/", ""},     {"Album/2.mp3", "two"}, {"Album/Disc/", ""},
    {"Album/Disc/1.mp3", std::string(3000, '1')}, {"Album/Empty/", ""},   {"Album/3.mp3", ""},
    {"a.txt", "a"},
};
// The table's order after the edit below: a.txt before b.mp3, 3.mp3 first in Album.
const Tree kSaved = {
    {"Album/", ""},       {"Album/3.mp3", ""}, {"Album/2.mp3", "two"}, {"Album/Disc/", ""},
    {"Album/Disc/1.mp3", std::string(3000, '1')}, {"Album/Empty/", ""}, {"a.txt", "a"},
    {"b.mp3", "bee"},
};

std::string Utf8(const std::u16string& text) { return EncodeName(text); }

// The heads of the children of the folder at index, in table order.
std::vector<int32_t> ChildHeads(int32_t folder) {
  std::vector<int32_t> heads;
  for (int32_t child = folder + 1; child < SubtreeEnd(folder); child = SubtreeEnd(child)) heads.push_back(child);
  return heads;
}

// The row of the folder's children named name moves up to row to.
void MoveUpTo(int32_t folder, const char16_t* name, int32_t to) {
  std::vector<int32_t> heads = ChildHeads(folder);
  int32_t row = 0;
  while (row < static_cast<int32_t>(heads.size()) && !TextEqual(EntryTable[heads[row]]->name, name)) ++row;
  ASSERT_LT(row, static_cast<int32_t>(heads.size()));
  for (; row > to; --row) ExchangeRows(heads, row - 1, row);
}

// Loads drive /m and edits the order into kSaved's.
void LoadAndEdit() {
  ResetEntryStorage();
  entryCount = 0;
  ASSERT_EQ(ScanTarget(u"/m", kNoProgress), 1);
  ASSERT_EQ(entryCount, 1 + static_cast<int32_t>(kTree.size()));
  MoveUpTo(0, u"Album", 0);
  MoveUpTo(0, u"a.txt", 1);
  MoveUpTo(1, u"3.mp3", 0);
}

// What the questions were asked and answered; the save goes on at every
// question but the one to write again.
struct Asked {
  int unordered = 0;
  int picked = 0;
  int again = 0;
  std::vector<SaveStage> stages;
};

int32_t GoOnUnordered(void* context, const char16_t*) {
  ++static_cast<Asked*>(context)->unordered;
  return 1;
}
int32_t PickOtherDrive(void* context, int32_t, char16_t* folder) {
  ++static_cast<Asked*>(context)->picked;
  return CopyText(folder, kMaxPath, u"/n");
}
int32_t NotAgain(void* context, const std::vector<std::u16string>&) {
  ++static_cast<Asked*>(context)->again;
  return 0;
}
void Entered(void* context, SaveStage stage, int32_t) { static_cast<Asked*>(context)->stages.push_back(stage); }

SaveOutcome Save(int32_t mode, Asked* asked) {
  SaveRun run{};
  run.mode = mode;
  run.root = 0;
  const SaveQuestions questions{GoOnUnordered, PickOtherDrive, NotAgain, nullptr, Entered, asked};
  return RunSave(run, kNoProgress, questions);
}

bool IsRunsOwn(const std::string& path) { return path.rfind("Qelvo_tmp", 0) == 0; }

// The drive's entries, the run's own work folder and journals left out.
Tree Saved(const MemoryDrives& drives, const std::string& folder) {
  Tree tree;
  for (auto& entry : drives.Listing(folder))
    if (!IsRunsOwn(entry.first)) tree.push_back(entry);
  return tree;
}

Tree Sorted(Tree tree) {
  std::sort(tree.begin(), tree.end());
  return tree;
}

bool IsJournal(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name == "Qelvo_tmp.journal" || name == "Qelvo_tmp.journal.new";
}

struct SweepCase {
  const char* name;
  int32_t mode;
  std::string work;  // the work folder
};

std::ostream& operator<<(std::ostream& os, const SweepCase& c) { return os << c.name; }

const SweepCase kModes[] = {{"quick", Quick, "/m/Qelvo_tmp"}, {"complete", Complete, "/n/Qelvo_tmp"}};

// The operations that can fail (FindClose and CloseFile always release).
std::vector<FsOperation> FailingOperations() {
  std::vector<FsOperation> ops;
  for (int op = 0; op < static_cast<int>(FsOperation::Count); ++op)
    if (op != static_cast<int>(FsOperation::FindClose) && op != static_cast<int>(FsOperation::CloseFile))
      ops.push_back(static_cast<FsOperation>(op));
  return ops;
}

const char* OperationName(FsOperation op) {
  static const char* const names[] = {
      "FindFirst",     "FindNext",      "FindClose",      "GetAttributes",   "CreateFolder",   "RemoveFolder",
      "DeleteOneFile", "MoveOneFile",   "CopyOneFile",    "MoveFileReplace", "QueryFreeSpace", "OpenRead",
      "ReadFile",      "SeekFile",      "CloseFile",      "FlushToDisk",     "KeepsWriteOrder", "ListsWriteOrder",
      "ReadEntryInfo", "ApplyEntryInfo", "ClusterSize",   "CreateEmptyFile", "WriteNewFile",   "SettleEntries",
      "DescribeDirectory", "MoveIntoOwnFolder"};
  static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(FsOperation::Count));
  return names[static_cast<int>(op)];
}

// The stops that come of a failed call, each with the reason of that call.
bool StopsOnAFailedCall(SaveStop stop) {
  return stop == SaveStop::JournalNotWritten || stop == SaveStop::OutFailed || stop == SaveStop::NotFlushed ||
         stop == SaveStop::PhaseNotRecorded || stop == SaveStop::NotBack || stop == SaveStop::WorkFolderNotMade;
}

class SaveSequenceTest : public ::testing::TestWithParam<SweepCase> {
 protected:
  // Fresh drives holding kTree on /m, loaded and edited.
  void Fresh() {
    ResetCallCounts();
    drives_.reset();
    drives_ = std::make_unique<MemoryDrives>(std::vector<std::string>{"/m", "/n"});
    drives_->Fill("/m", kTree);
  }
  void TearDown() override {
    RemoveFaultInjector();
    drives_.reset();
    ResetEntryStorage();
  }

  // Every file of the tree, exactly once, with its bytes: in its place, or
  // (what did not get back) under its path in the work folder. Every
  // folder too, in one or the other.
  void ExpectNothingLost(const SaveOutcome& outcome) {
    std::map<std::string, std::string> target, work;
    std::set<std::string> placeholders;
    for (const auto& [path, bytes] : Saved(*drives_, "/m")) target[path] = bytes;
    for (const auto& [path, bytes] : drives_->Listing(GetParam().work))
      if (!IsJournal(path)) work[path] = bytes;
    for (const SaveNotice& notice : outcome.notices)
      if (notice.kind == SaveNoticeKind::PlaceholdersLeft) placeholders.insert(Utf8(notice.path));
    for (const auto& [path, bytes] : kTree) {
      const bool inPlace = target.count(path) > 0, inWork = work.count(path) > 0;
      EXPECT_TRUE(inPlace || inWork) << "lost: " << path;
      if (inPlace) {
        EXPECT_EQ(target[path], bytes) << path;
      }
      if (inWork) {
        EXPECT_EQ(work[path], bytes) << "work: " << path;
      }
      // A complete save's copies may stay beside the originals they did not replace.
      if (GetParam().mode == Quick && path.back() != '/') {
        EXPECT_FALSE(inPlace && inWork) << "twice: " << path;
      }
    }
    std::set<std::string> known;
    for (const auto& entry : kTree) known.insert(entry.first);
    for (const auto& [path, bytes] : target) {
      // An empty placeholder whose removal failed stays, and is told of.
      const std::string folder = path.find('/') == std::string::npos ? "/m" : "/m/" + path.substr(0, path.rfind('/'));
      const bool placeholder = bytes.empty() && path.find("QLVP") != std::string::npos && placeholders.count(folder);
      EXPECT_TRUE(known.count(path) || placeholder) << "unknown: " << path;
    }
  }

  // What the outcome says, against what the drives show and the call that failed.
  void ExpectOutcome(const SaveOutcome& outcome, const Asked& asked, FsOperation op, const FsCall* failed) {
    const std::string work = GetParam().work;
    const Tree target = Saved(*drives_, "/m");
    Tree unplaceheld;
    for (const auto& entry : target)
      if (entry.first.find("QLVP") == std::string::npos) unplaceheld.push_back(entry);
    const std::string failedPath = Utf8(outcome.failedPath);
    switch (outcome.phase) {
      case SavePhase::Written:
        EXPECT_EQ(outcome.stop, SaveStop::None);
        if (outcome.readBack == SaveReadBack::Differs) {
          // Every entry in its place, and the user asked whether to write
          // again: rightly, unless reading the listing was what failed.
          EXPECT_EQ(Sorted(unplaceheld), Sorted(kSaved));
          EXPECT_EQ(asked.again, 1);
          if (op != FsOperation::FindFirst && op != FsOperation::FindNext) {
            EXPECT_NE(unplaceheld, kSaved);
          }
        } else {
          // Every entry in its place, in the table's order.
          EXPECT_EQ(unplaceheld, kSaved);
          EXPECT_EQ(asked.again, 0);
        }
        break;
      case SavePhase::Refused:
        // Nothing written, nothing of the run left.
        EXPECT_EQ(target, kTree);
        EXPECT_FALSE(drives_->Exists("/m/Qelvo_tmp"));
        EXPECT_FALSE(drives_->Exists("/n/Qelvo_tmp"));
        EXPECT_FALSE(drives_->Exists("/n/Qelvo_tmp.journal"));
        EXPECT_TRUE(outcome.stop == SaveStop::NoFreeSpace || outcome.stop == SaveStop::WorkFolderNotMade ||
                    outcome.stop == SaveStop::JournalNotWritten)
            << int(outcome.stop);
        break;
      case SavePhase::Out:
        // The originals, each in its folder (one moved back goes last there).
        EXPECT_EQ(Sorted(unplaceheld), Sorted(kTree));
        EXPECT_FALSE(outcome.aborted);
        EXPECT_TRUE(StopsOnAFailedCall(outcome.stop)) << int(outcome.stop);
        break;
      case SavePhase::Back: {
        // Those not back are exactly the entries missing from their places.
        int missing = 0;
        for (const auto& entry : kTree)
          missing += std::count(target.begin(), target.end(), entry) == 0 ? 1 : 0;
        EXPECT_EQ(outcome.notBack, missing);
        EXPECT_GT(outcome.notBack, 0);
        EXPECT_TRUE(drives_->Exists(work));
        EXPECT_EQ(outcome.stop, SaveStop::NotBack);
        break;
      }
    }
    // A complete save that cannot learn the room on the other drive is refused.
    EXPECT_EQ(outcome.stop == SaveStop::NoFreeSpace, op == FsOperation::QueryFreeSpace && GetParam().mode == Complete);
    if (StopsOnAFailedCall(outcome.stop)) {
      // The reason is the injected one, and a notice tells it.
      EXPECT_EQ(FsErrorName(outcome.failure.reason), std::u16string(u"Gone"));
      int told = 0;
      for (const SaveNotice& notice : outcome.notices)
        if (((notice.kind == SaveNoticeKind::WriteFailed || notice.kind == SaveNoticeKind::NotBack) &&
             notice.failure.reason == FsError::Gone) ||
            notice.kind == SaveNoticeKind::WorkFolderNotMade)
          ++told;
      EXPECT_EQ(told, 1);
    }
    // What failed, by the stop: the place the failed call wrote to.
    const std::string written = failed == nullptr ? "" : failed->other.empty() ? failed->path : failed->other;
    switch (outcome.stop) {
      case SaveStop::OutFailed:
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(op == FsOperation::CreateFolder || op == (GetParam().mode == Quick ? FsOperation::MoveIntoOwnFolder
                                                                                    : FsOperation::CopyOneFile));
        EXPECT_EQ(failedPath, written);
        EXPECT_EQ(failedPath.rfind(work + "/", 0), 0u) << failedPath;
        break;
      case SaveStop::NotBack:
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(op == FsOperation::CreateFolder || op == FsOperation::MoveFileReplace);
        EXPECT_EQ(failedPath, written);
        EXPECT_EQ(failedPath.rfind("/m/", 0), 0u) << failedPath;
        break;
      case SaveStop::NotFlushed:
        EXPECT_EQ(op, FsOperation::FlushToDisk);
        EXPECT_EQ(failedPath, work);
        break;
      case SaveStop::PhaseNotRecorded:
        EXPECT_EQ(GetParam().mode, Complete);
        EXPECT_EQ(failedPath, "/m/Qelvo_tmp/Qelvo_tmp.journal");
        break;
      case SaveStop::WorkFolderNotMade:
        EXPECT_EQ(op, FsOperation::CreateFolder);
        EXPECT_EQ(failedPath, work);
        break;
      case SaveStop::JournalNotWritten:
        // A journal or its folder; nothing named when the drive could not be settled.
        EXPECT_TRUE(failedPath.empty() ? op == FsOperation::SettleEntries : failedPath.find("Qelvo_tmp") != std::string::npos)
            << failedPath;
        if (failed != nullptr && !failedPath.empty()) {
          EXPECT_EQ(failedPath, written);
        }
        break;
      default:
        break;
    }
  }

  std::unique_ptr<MemoryDrives> drives_;
};

TEST_P(SaveSequenceTest, CleanRunWritesTheTableOrderAndReadsItBack) {
  Fresh();
  LoadAndEdit();
  Asked asked;
  const SaveOutcome outcome = Save(GetParam().mode, &asked);
  EXPECT_EQ(outcome.phase, SavePhase::Written);
  EXPECT_EQ(outcome.stop, SaveStop::None);
  EXPECT_TRUE(outcome.notices.empty());
  EXPECT_EQ(outcome.readBack, SaveReadBack::Verified);
  EXPECT_EQ(outcome.compared, 4);  // the root, Album, Disc, Empty
  EXPECT_EQ(outcome.check.state, kSaveVerified);
  EXPECT_EQ(Saved(*drives_, "/m"), kSaved);
  EXPECT_EQ(drives_->Listing("/m").size(), kSaved.size()) << "nothing of the run is left";
  EXPECT_FALSE(drives_->Exists(GetParam().work));
  EXPECT_EQ(asked.picked, GetParam().mode == Complete ? 1 : 0);
  EXPECT_EQ(asked.unordered, 0);
  EXPECT_EQ(asked.stages, (std::vector<SaveStage>{SaveStage::Writing, SaveStage::BackPass, SaveStage::ReadingBack}));
}

TEST_P(SaveSequenceTest, EachOperationFailingAtEachCallIsToldWithItsReasonAndPath) {
  Fresh();
  InstallFaultInjector();
  LoadAndEdit();
  ResetCallCounts();
  Asked clean;
  ASSERT_EQ(Save(GetParam().mode, &clean).stop, SaveStop::None);
  std::map<FsOperation, int> calls;
  for (FsOperation op : FailingOperations()) calls[op] = CallCount(op);
  RemoveFaultInjector();
  ASSERT_GT(calls[FsOperation::CreateFolder], 4);

  std::map<SaveStop, int> stops;
  for (FsOperation op : FailingOperations()) {
    for (int k = 1; k <= calls[op]; ++k) {
      SCOPED_TRACE(std::string(OperationName(op)) + " call " + std::to_string(k) + " of " + std::to_string(calls[op]));
      Fresh();
      InstallFaultInjector();
      LoadAndEdit();
      ResetCallCounts();
      FailCallWith(op, k, FsError::Gone);
      std::vector<FsCall> journal;
      Asked asked;
      SaveOutcome outcome;
      {
        FsJournal recorded;
        outcome = Save(GetParam().mode, &asked);
        journal = recorded.Calls();
      }
      const int made = CallCount(op);
      RemoveFaultInjector();
      ASSERT_GE(made, k) << "the fault was reached";
      // The failed call, where the journal records the operation.
      const FsCall* failed = nullptr;
      int seen = 0;
      for (const FsCall& call : journal)
        if (call.op == OperationName(op) && ++seen == k) failed = &call;
      if (failed != nullptr) {
        EXPECT_EQ(failed->result, 0);
      }
      // A drive that cannot tell whether it keeps the order is asked about.
      EXPECT_EQ(asked.unordered, op == FsOperation::KeepsWriteOrder && k == 1 ? 1 : 0);
      ExpectNothingLost(outcome);
      ExpectOutcome(outcome, asked, op, failed);
      ++stops[outcome.stop];
    }
  }
  // The sweep reached every kind of end a failed call can give.
  for (SaveStop stop : {SaveStop::None, SaveStop::JournalNotWritten, SaveStop::OutFailed, SaveStop::NotBack,
                        SaveStop::WorkFolderNotMade})
    EXPECT_GT(stops[stop], 0) << int(stop);
  if (GetParam().mode == Complete) {
    for (SaveStop stop : {SaveStop::NotFlushed, SaveStop::PhaseNotRecorded, SaveStop::NoFreeSpace})
      EXPECT_GT(stops[stop], 0) << int(stop);
  }
}

// The program cut off before each change the save makes: the next start
// finds what it left, the user says yes to putting it right, and every
// entry is back in its place exactly once, in the old order or the new,
// with nothing of the run left on either drive.
TEST_P(SaveSequenceTest, CutOffBeforeAnyChangeTheNextStartPutsEverythingBack) {
  Fresh();
  LoadAndEdit();
  Asked clean;
  ASSERT_EQ(Save(GetParam().mode, &clean).stop, SaveStop::None);
  const int changes = drives_->Changes();
  ASSERT_GT(changes, 2 * static_cast<int>(kTree.size()));

  std::ostringstream printed;
  scriptOutput = &printed;
  int newOrder = 0, oldOrder = 0, staleJournals = 0;
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE("cut off before change " + std::to_string(k) + " of " + std::to_string(changes));
    Fresh();
    LoadAndEdit();
    drives_->CutAfterChanges(k - 1);
    Asked asked;
    const SaveOutcome cut = Save(GetParam().mode, &asked);
    EXPECT_EQ(drives_->Changes(), k - 1);
    // Cut off once every entry was in place, the save ends written. It tells
    // of a work folder it could not remove; a complete save's journals, which
    // go after its temporary folder, are deleted without a word.
    if (cut.stop == SaveStop::None) {
      EXPECT_EQ(cut.phase, SavePhase::Written);
      const bool told = std::any_of(cut.notices.begin(), cut.notices.end(),
                                    [](const SaveNotice& n) { return n.kind == SaveNoticeKind::WorkFolderLeft; });
      EXPECT_TRUE(told || (GetParam().mode == Complete && !drives_->Exists(GetParam().work)));
    }
    drives_->Uncut();

    // The next start: the drive loaded again, and what the run left offered back.
    ResetEntryStorage();
    entryCount = 0;
    ASSERT_EQ(ScanTarget(u"/m", kNoProgress), 1);
    {
      std::lock_guard<std::recursive_mutex> lock(uiMutex);
      scriptAnswers.answers.assign({kAnswerYes});
    }
    printed.str("");
    char16_t status[kMaxPath];
    OfferRecovery(status);
    {
      std::lock_guard<std::recursive_mutex> lock(uiMutex);
      scriptAnswers.answers.clear();  // unasked, it must not answer a later box
    }
    const Tree after = drives_->Listing("/m");
    EXPECT_EQ(Sorted(after), Sorted(kTree)) << printed.str();
    EXPECT_TRUE(after == kTree || after == kSaved) << printed.str();
    newOrder += after == kSaved ? 1 : 0;
    oldOrder += after == kTree ? 1 : 0;
    // Cut off between its two journals' deletions, a complete save leaves
    // the other drive's journal, which no load of the saved drive finds.
    const Tree other = drives_->Listing("/n");
    if (other == Tree{{"Qelvo_tmp.journal", other.empty() ? "" : other[0].second}}) {
      ++staleJournals;
    } else {
      EXPECT_TRUE(other.empty()) << printed.str();
    }
    EXPECT_EQ(printed.str().find("warning"), std::string::npos) << printed.str();
  }
  scriptOutput = nullptr;
  // Cut before its journal was whole a save never began; cut after, a quick
  // save is finished, and a complete one too once its copies were whole.
  EXPECT_GT(newOrder, 0);
  EXPECT_GT(oldOrder, 0);
  EXPECT_EQ(staleJournals, GetParam().mode == Complete ? 1 : 0);
}

// A drive in memory that answers as a driver whose moves keep a file's time
// (and its attributes), and tells attributes or not; the save's calls on
// each path are counted.
struct InfoDrive {
  int32_t keepsTime, keepsAttributes, tellsAttributes;
};
InfoDrive infoDrive;
const FileServices* infoInner = nullptr;
FileServices infoTable;
std::map<std::string, int> infoReads, infoApplies;

void InstallInfoDrive(const InfoDrive& drive) {
  infoDrive = drive;
  infoReads.clear();
  infoApplies.clear();
  infoInner = fileServices;
  infoTable = *fileServices;
  infoTable.DescribeDirectory = [](const char16_t* path, DirectoryGeometry* geometry) {
    if (!infoInner->DescribeDirectory(path, geometry)) return 0;
    geometry->movesKeepTime = infoDrive.keepsTime;
    geometry->movesKeepAttributes = infoDrive.keepsAttributes;
    return 1;
  };
  infoTable.ReadEntryInfo = [](const char16_t* path, EntryInfo* info) {
    ++infoReads[EncodeName(path)];
    if (!infoInner->ReadEntryInfo(path, info)) return 0;
    info->modified = 981173106000000000;
    info->hasAttributes = infoDrive.tellsAttributes;
    return 1;
  };
  infoTable.ApplyEntryInfo = [](const char16_t* path, const EntryInfo* info) {
    ++infoApplies[EncodeName(path)];
    return infoInner->ApplyEntryInfo(path, info);
  };
  fileServices = &infoTable;
}

// Where the drive's moves keep what a quick save would put back on a file,
// the file's is neither read nor put back; a folder's always is, and so is
// every entry's in a complete save, whose files are copied.
TEST(SaveEntryInfoTest, FilesTimesAreLeftToTheMovesOnlyWhereTheDriveKeepsThem) {
  const struct Case {
    InfoDrive drive;
    int32_t mode;
    bool filesTouched;
  } cases[] = {
      {{1, 1, 1}, Quick, false},    // the kernel's vfat
      {{1, 0, 0}, Quick, false},    // exfat-fuse, the kernel's exfat telling no attributes
      {{1, 0, 1}, Quick, true},     // an exfat telling attributes its moves may change
      {{0, 1, 0}, Quick, true},     // fusefat
      {{0, 0, 0}, Quick, true},     // not known
      {{1, 1, 1}, Complete, true},  // copies
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.drive.keepsTime << c.drive.keepsAttributes << c.drive.tellsAttributes
                                      << " mode " << c.mode);
    MemoryDrives drives({"/m", "/n"});
    drives.Fill("/m", kTree);
    LoadAndEdit();
    const FileServices* before = fileServices;
    InstallInfoDrive(c.drive);
    Asked asked;
    const SaveOutcome outcome = Save(c.mode, &asked);
    fileServices = before;
    EXPECT_EQ(outcome.phase, SavePhase::Written);
    EXPECT_EQ(Saved(drives, "/m"), kSaved);
    for (const auto& [path, bytes] : kTree) {
      const bool folder = path.back() == '/';
      const std::string full = "/m/" + (folder ? path.substr(0, path.size() - 1) : path);
      const int wanted = folder || c.filesTouched ? 1 : 0;
      EXPECT_EQ(infoReads[full], wanted) << full;
      EXPECT_EQ(infoApplies[full], wanted) << full;
    }
    ResetEntryStorage();
  }
}

// A quick save moves into its own work tree without a check, and only there:
// a name that meets another there when case is ignored (a journal's, a
// sibling's), the children of a folder with a name beyond ASCII or with a '~'
// (a short name's mark), and what lies in a folder that meets another are
// checked, and so is every move back, into the user's folders.
TEST(SaveMovesTest, OnlyMovesIntoTheWorkTreeOfNamesThatMeetNoneThereGoUnchecked) {
  const Tree tree = {{"b.mp3", "bee"},           {"qelvo_tmp.JOURNAL", "mine"}, {"Album/", ""},
                     {"Album/Song.mp3", "1"},    {"Album/song.mp3", "2"},       {"a.txt", "a"},
                     {"Disc/", ""},              {"Disc/x.mp3", "x"},           {"disc/", ""},
                     {"disc/x.mp3", "y"},        {"Mixed/", ""},                {"Mixed/Café.mp3", "c"},
                     {"Mixed/plain.mp3", "p"},   {"Short/", ""},                {"Short/ABCDEF~1.MP3", "z"},
                     {"Short/abcdef.mp3", "w"}};
  const std::set<std::string> checked = {"qelvo_tmp.JOURNAL", "Album/song.mp3", "disc/x.mp3", "Mixed/Café.mp3",
                                         "Mixed/plain.mp3", "Short/ABCDEF~1.MP3", "Short/abcdef.mp3"};
  for (const int failedMove : {0, 3}) {
    SCOPED_TRACE(failedMove);
    MemoryDrives drives({"/m"});
    drives.Fill("/m", tree);
    ResetEntryStorage();
    entryCount = 0;
    ASSERT_EQ(ScanTarget(u"/m", kNoProgress), 1);
    InstallFaultInjector();
    FailCall(FsOperation::MoveIntoOwnFolder, failedMove);
    FsJournal journal;
    Asked asked;
    const SaveOutcome outcome = Save(Quick, &asked);
    const std::vector<FsCall> calls = journal.Calls();
    RemoveFaultInjector();
    EXPECT_EQ(outcome.stop, failedMove ? SaveStop::OutFailed : SaveStop::None);
    EXPECT_EQ(Sorted(Saved(drives, "/m")), Sorted(tree)) << "every entry, with its bytes";
    const std::string work = "/m/Qelvo_tmp/";
    int out = 0, back = 0;
    for (const FsCall& c : calls) {
      if (c.op != "MoveOneFile" && c.op != "MoveIntoOwnFolder") continue;
      SCOPED_TRACE(c.path + " -> " + c.other);
      if (c.other.rfind(work, 0) == 0) {
        ++out;
        EXPECT_EQ(c.op, checked.count(c.other.substr(work.size())) ? "MoveOneFile" : "MoveIntoOwnFolder");
      } else {
        back += c.path.rfind(work, 0) == 0;
        EXPECT_EQ(c.op, "MoveOneFile");
      }
    }
    // Eleven files go out; in the second run the fifth fails, and the four
    // that went are put back.
    EXPECT_EQ(out, failedMove ? 5 : 11);
    EXPECT_EQ(back, failedMove ? 4 : 0);
    ResetEntryStorage();
  }
}

// The run's journal lists its entries as the table has them when it is
// written, and again when a phase is recorded: the bytes of a journal
// whose entries were kept in it.
TEST(SaveRunJournalTest, ListsTheTablesEntriesAsAJournalKeepingThemWould) {
  MemoryDrives drives({"/m", "/n"});
  drives.Fill("/m", kTree);
  drives.Fill("/n", {{"dest/", ""}, {"dest/Album/", ""}, {"dest/a.txt", "x"}});
  LoadAndEdit();
  SaveRun run{};
  run.mode = Copy;
  run.root = 0;
  ASSERT_TRUE(BuildEntryPath(0, run.rootPath));
  CopyText(run.location, kMaxPath, u"/n/dest");
  CopyText(run.workFolder, kMaxPath, u"/n/dest");
  run.rootLength = TextLength(run.rootPath);
  run.end = SubtreeEnd(0);
  RecordEntryInfos(run);
  FsFailure failure{};
  ASSERT_TRUE(BeginJournal(run, &failure));

  SaveJournal kept = run.journal;
  ASSERT_EQ(kSaved.size() + 1, static_cast<size_t>(run.end));
  for (size_t k = 0; k < kSaved.size(); ++k) {
    std::string path = kSaved[k].first;
    const bool folder = path.back() == '/';
    if (folder) path.pop_back();
    const bool existed = path == "Album" || path == "a.txt";
    kept.entries.push_back({DecodeName(path), folder, existed, run.infos[k + 1]});
  }
  const char16_t* journalPath = u"/n/dest/Qelvo_tmp.journal";
  std::string written;
  ASSERT_TRUE(ReadWholeFile(journalPath, 1 << 20, &written));
  EXPECT_EQ(written, FormatJournal(kept));

  ASSERT_TRUE(RecordJournalPhase(run, JournalPhase::OutDone, &failure));
  kept.phase = JournalPhase::OutDone;
  ASSERT_TRUE(ReadWholeFile(journalPath, 1 << 20, &written));
  EXPECT_EQ(written, FormatJournal(kept));
  EndJournal(run);
  EXPECT_FALSE(drives.Exists("/n/dest/Qelvo_tmp.journal"));
  ResetEntryStorage();
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveSequenceTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

}  // namespace
