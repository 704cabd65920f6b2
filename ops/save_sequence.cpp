#include "ops/save_sequence.h"

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/directory_room.h"
#include "ops/play_order_times.h"
#include "ops/verify_order.h"
#include "ops/work_room.h"
#include "platform/fs.h"

namespace {

// One save's run, its caller and what it has found so far.
struct Sequence {
  SaveRun& run;
  const Progress& progress;
  const SaveQuestions& questions;
  SaveOutcome outcome;
};

SaveNotice Notice(SaveNoticeKind kind, const char16_t* path = u"") {
  SaveNotice notice{};
  notice.kind = kind;
  notice.path = path;
  return notice;
}

void Tell(Sequence& s, SaveNotice notice) {
  if (s.questions.tell != nullptr) s.questions.tell(s.questions.context, notice);
  s.outcome.notices.push_back(std::move(notice));
}

void Enter(Sequence& s, SaveStage stage, int32_t steps = 0) {
  if (s.questions.enter != nullptr) s.questions.enter(s.questions.context, stage, steps);
}

// Ends the sequence here: 0, for the caller to return.
int Stop(Sequence& s, SaveStop stop, const char16_t* path = u"", const FsFailure* failure = nullptr) {
  s.outcome.stop = stop;
  s.outcome.failedPath = path;
  s.outcome.failure = failure != nullptr ? *failure : FsFailure{};
  return 0;
}

// The drive the run writes keeps an order, or the user goes on all the same.
int DriveKeepsOrder(Sequence& s, const char16_t* drive) {
  if (fileServices->KeepsWriteOrder(drive)) return 1;
  if (s.questions.writeUnordered != nullptr && s.questions.writeUnordered(s.questions.context, drive)) return 1;
  return Stop(s, SaveStop::Declined, drive);
}

int Pick(Sequence& s, char16_t* folder) {
  return s.questions.pickFolder != nullptr && s.questions.pickFolder(s.questions.context, s.run.mode, folder);
}

// The path without one trailing separator, so that a drive's root as the
// picker returns it names the same folder as the loaded root.
void WithoutTrailingSeparator(const char16_t* path, char16_t* out) {
  CopyText(out, kMaxPath, path);
  const int length = TextLength(out);
  if (length > 1 && out[length - 1] == fileServices->Separator()) out[length - 1] = 0;
}

// A complete save's temporary folder goes on another drive.
int ChooseTempLocation(Sequence& s) {
  for (;;) {
    if (!Pick(s, s.run.location)) return Stop(s, SaveStop::Declined);
    if (!fileServices->SameDrive(s.run.rootPath, s.run.location)) return 1;
  }
}

// A copy goes anywhere but onto the folder it copies.
int ChooseCopyDestination(Sequence& s) {
  char16_t root[kMaxPath];
  char16_t chosen[kMaxPath];
  WithoutTrailingSeparator(s.run.rootPath, root);
  for (;;) {
    if (!Pick(s, s.run.location)) return Stop(s, SaveStop::Declined);
    WithoutTrailingSeparator(s.run.location, chosen);
    if (CompareTextIgnoreCase(chosen, root) != 0) return 1;
  }
}

// The temporary location holds everything the saved drive holds.
int CheckFreeSpace(Sequence& s) {
  uint64_t targetAvailable = 0, targetTotal = 0, locationAvailable = 0, locationTotal = 0;
  // A query that fails refuses the save: nothing can be promised then.
  const bool known = fileServices->QueryFreeSpace(s.run.rootPath, &targetAvailable, &targetTotal) &&
                     fileServices->QueryFreeSpace(s.run.location, &locationAvailable, &locationTotal);
  const uint64_t used = targetTotal - targetAvailable;
  if (known && locationAvailable >= used) return 1;
  Tell(s, Notice(SaveNoticeKind::NoFreeSpace, s.run.location));
  return Stop(s, SaveStop::NoFreeSpace, s.run.location);
}

// Picks the location; 0 when the run ends before anything is written.
int PrepareLocation(Sequence& s) {
  SaveRun& run = s.run;
  switch (run.mode) {
    case Quick:
      return CopyText(run.location, kMaxPath, run.rootPath) || Stop(s, SaveStop::NoPath);
    case Complete:
      run.root = 0;
      CopyText(run.rootPath, kMaxPath, EntryTable[0]->name);
      return ChooseTempLocation(s) && CheckFreeSpace(s);
    default:
      if (!ChooseCopyDestination(s)) return 0;
      return CopyText(run.workFolder, kMaxPath, run.location) || Stop(s, SaveStop::NoPath);
  }
}

// What an interrupted save left is put right by a load first; a name that a
// journal cannot hold is not moved at all.
int NothingUnsavable(Sequence& s) {
  int32_t leftOver = 0;
  const int32_t found = FindUnsavableEntry(s.run.root, s.run.end, &leftOver);
  if (found < 0) return 1;
  char16_t path[kMaxPath];
  if (!BuildEntryPath(found, path)) CopyText(path, kMaxPath, EntryTable[found]->name);
  SaveNotice notice = Notice(SaveNoticeKind::Unsavable, path);
  notice.leftOver = leftOver;
  Tell(s, std::move(notice));
  return Stop(s, SaveStop::Unsavable, path);
}

// A quick save's work folders need room of their own on the drive: a
// directory that cannot grow part-way through the out pass loses files on
// some drivers. Refused before anything moves.
int WorkFolderRoomAvailable(Sequence& s) {
  const SaveRun& run = s.run;
  if (run.mode != Quick) return 1;
  uint64_t available = 0, total = 0;
  uint32_t cluster = 0;
  // Nothing known (a driver that reports no sizes at all, as fusefat does):
  // the out pass's own failures still take everything back.
  if (!fileServices->QueryFreeSpace(run.location, &available, &total) || total == 0 ||
      !fileServices->ClusterSize(run.location, &cluster))
    return 1;
  const uint64_t needed = WorkFolderRoom(run.root, cluster);
  if (available >= needed) return 1;
  SaveNotice notice = Notice(SaveNoticeKind::WorkFolderRoom, run.location);
  notice.count = static_cast<int64_t>(needed);
  Tell(s, std::move(notice));
  return Stop(s, SaveStop::WorkFolderRoom, run.location);
}

// Every folder the run refills can take its entries back, counted in the
// directory slots of its file system; refused before anything moves.
int RefillRoomAvailable(Sequence& s) {
  RoomShortage shortage{};
  if (RefillFits(s.run, &shortage)) return 1;
  SaveNotice notice = Notice(SaveNoticeKind::RefillRoom, shortage.folder);
  notice.count = shortage.needed;
  notice.available = shortage.available;
  Tell(s, std::move(notice));
  return Stop(s, SaveStop::RefillRoom, shortage.folder);
}

// What was already there when the run made its work folder or journal: another
// save at work in the same place, or what a save cut off left.
int Taken(Sequence& s, const char16_t* path) {
  const uint32_t attributes = fileServices->GetAttributes(path);
  const bool folder = attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory);
  Tell(s, Notice(folder ? SaveNoticeKind::WorkFolderTaken : SaveNoticeKind::JournalTaken, path));
  return Stop(s, SaveStop::Taken, path);
}

void TellWriteFailed(Sequence& s, const FsFailure& failure, const char16_t* path) {
  SaveNotice notice = Notice(SaveNoticeKind::WriteFailed, path);
  notice.failure = failure;
  Tell(s, std::move(notice));
}

// The work folder and the journals that tell how to put right a run cut
// off part-way; nothing is left of them when they cannot be made.
int Journal(Sequence& s) {
  FsFailure failure{};
  char16_t failedPath[kMaxPath];
  if (BeginJournal(s.run, &failure, failedPath)) return 1;
  if (failure.reason == FsError::Exists && failedPath[0] != 0) return Taken(s, failedPath);
  TellWriteFailed(s, failure, failedPath);
  return Stop(s, SaveStop::JournalNotWritten, failedPath, &failure);
}

// A complete save's journals come before its temporary folder: the saved
// drive tells of the folder on the other drive before there is one.
int PrepareWorkFolder(Sequence& s) {
  SaveRun& run = s.run;
  if (run.mode == Copy) return Journal(s);
  const int named = NameWorkFolder(run);
  if (named && run.mode == Complete && !Journal(s)) return 0;
  if (!named || !CreateWorkFolder(run)) {
    FsFailure failure;
    fileServices->LastFailure(&failure);
    if (run.mode == Complete) EndJournal(run);
    if (named && failure.reason == FsError::Exists) return Taken(s, run.workFolder);
    Tell(s, Notice(SaveNoticeKind::WorkFolderNotMade));
    return Stop(s, SaveStop::WorkFolderNotMade, run.workFolder, &failure);
  }
  if (run.mode == Complete || Journal(s)) return 1;
  fileServices->RemoveFolder(run.workFolder);
  return 0;
}

// The checks and the making of the work folder and journals that come
// before each write.
int ReadyToWrite(Sequence& s) { return WorkFolderRoomAvailable(s) && RefillRoomAvailable(s) && PrepareWorkFolder(s); }

// Whether the directory holding path never grows (a FAT12/16 root).
int32_t InFixedSizeFolder(const char16_t* path) {
  char16_t folder[kMaxPath];
  CopyText(folder, kMaxPath, path);
  for (int32_t k = TextLength(folder) - 1; k > 0; --k)
    if (folder[k] == fileServices->Separator()) {
      folder[k] = 0;
      break;
    }
  DirectoryGeometry geometry{};
  return fileServices->DescribeDirectory(folder, &geometry) && geometry.fixedSize;
}

// The entries a taken-back copy made that are still in the destination.
int32_t CopyLeftovers(const SaveRun& copy, int32_t stop) {
  int32_t left = 0;
  for (int32_t i = copy.root + 1; i < stop; ++i) {
    if (ExistedBefore(copy, i)) continue;
    char16_t path[kMaxPath];
    if (WrittenPath(copy, i, path) && fileServices->GetAttributes(path) != kInvalidFileAttributes) ++left;
  }
  return left;
}

// An empty placeholder that stayed is harmless, but the user hears of it.
void TellPlaceholdersLeft(Sequence& s, const char16_t* folder) {
  if (folder[0] != 0) Tell(s, Notice(SaveNoticeKind::PlaceholdersLeft, folder));
}

// A complete save's work folder holds the good copies of whatever did not
// get back: the notice's reader says so.
void TellWorkFolderLeft(Sequence& s) { Tell(s, Notice(SaveNoticeKind::WorkFolderLeft, s.run.workFolder)); }

// The out pass and what ends it: the copies flushed and recorded whole, or
// what it did taken back. 1 when it ran through.
int WriteOutAndRecord(Sequence& s) {
  SaveRun& run = s.run;
  OutPassResult out = WriteOut(run, s.progress);
  TellPlaceholdersLeft(s, out.placeholdersLeft);
  if (out.aborted) Enter(s, SaveStage::Aborting);
  // Every file goes back to its own place before the user hears of it; a
  // copy that failed takes back what it made, as one aborted does.
  if (out.aborted || (!out.ok && run.mode != Complete)) TakeBackOutPass(run, out, s.progress);
  SaveStop stop = out.aborted ? SaveStop::Aborted : SaveStop::OutFailed;
  if (out.ok && !out.aborted && !FlushCopies(run)) {
    out.ok = 0;
    fileServices->LastFailure(&out.failure);
    CopyText(out.failedPath, kMaxPath, run.mode == Complete ? run.workFolder : run.location);
    stop = SaveStop::NotFlushed;
  }
  // Only a journal that knows the copies are whole lets the originals go;
  // a quick save's journal needs no phase to be put right.
  if (out.ok && !out.aborted && run.mode != Copy && !RecordJournalPhase(run, JournalPhase::OutDone, &out.failure) &&
      run.mode == Complete) {
    out.ok = 0;
    CopyText(out.failedPath, kMaxPath, run.journalPath);
    stop = SaveStop::PhaseNotRecorded;
  }
  s.outcome.aborted = out.aborted;
  // A failed complete save keeps its copies and journals, for the next load to take back.
  if (!out.ok) {
    TellWriteFailed(s, out.failure, out.failedPath);
    if (run.mode == Quick && fileServices->GetAttributes(run.workFolder) != kInvalidFileAttributes)
      TellWorkFolderLeft(s);
    if (run.mode == Copy && CopyLeftovers(run, out.stop) > 0)
      Tell(s, Notice(SaveNoticeKind::CopyPartLeft, run.location));
  }
  if (out.aborted || !out.ok) {
    s.outcome.phase = SavePhase::Out;
    return Stop(s, stop, out.failedPath, &out.failure);
  }
  return 1;
}

// One write of the order. 0 when it ended with nothing to read back
// (aborted or failed); 1 when everything was written.
int WriteOnce(Sequence& s) {
  SaveRun& run = s.run;
  ++s.outcome.writes;
  if (!WriteOutAndRecord(s)) return 0;
  if (run.mode == Copy) {
    // Recorded first: a journal that cannot be deleted must not undo the copy.
    RecordJournalPhase(run, JournalPhase::OutDone);
    EndJournal(run);
    s.outcome.phase = SavePhase::Written;
    return 1;
  }
  Enter(s, SaveStage::BackPass);
  const WriteBackResult back = WriteBack(run, s.progress);
  TellPlaceholdersLeft(s, back.placeholdersLeft);
  if (back.notBack > 0) {
    SaveNotice notice = Notice(SaveNoticeKind::NotBack, back.failedPath);
    notice.failure = back.failure;
    notice.count = back.notBack;
    notice.folderFull = back.failure.reason == FsError::NoSpace && InFixedSizeFolder(back.failedPath);
    s.outcome.phase = SavePhase::Back;
    s.outcome.notBack = back.notBack;
    s.outcome.folderFull = notice.folderFull;
    Tell(s, notice);
    return Stop(s, SaveStop::NotBack, back.failedPath, &back.failure);
  }
  if (!back.workFolderGone) TellWorkFolderLeft(s);
  s.outcome.phase = SavePhase::Written;
  return 1;
}

// The written folders' paths, empty where one does not fit.
std::vector<std::u16string> WrittenPaths(const SaveRun& run, const std::vector<int32_t>& folders) {
  std::vector<std::u16string> paths;
  for (int32_t folder : folders) {
    char16_t path[kMaxPath];
    paths.emplace_back(WrittenPath(run, folder, path) ? path : u"");
  }
  return paths;
}

// Reads back every folder the run wrote, where the drive's listing shows
// the order. 1 when the user wants a save written again.
int ReadBackAsksAgain(Sequence& s) {
  const SaveRun& run = s.run;
  SaveOutcome& outcome = s.outcome;
  const bool copy = run.mode == Copy;
  outcome.compared = outcome.differing = 0;
  if (!fileServices->ListsWriteOrder(copy ? run.location : run.rootPath)) {
    outcome.readBack = SaveReadBack::NotShown;
    outcome.check = {kSaveNotReadBack, 0, 0};
    return 0;
  }
  std::vector<int32_t> differing;
  // The read-back of a large tree takes a while: the bar starts again for it.
  Enter(s, SaveStage::ReadingBack, WrittenFolderCount(run));
  Progress reading = s.progress;
  reading.aborted = nullptr;
  reading.abortFlag = nullptr;
  const int32_t compared = VerifyWrittenOrder(run, &differing, reading);
  outcome.compared = compared;
  if (differing.empty() && compared == 0) {  // no folder's order could be read after all
    outcome.readBack = SaveReadBack::NotShown;
    return 0;
  }
  if (differing.empty()) {
    outcome.readBack = SaveReadBack::Verified;
    outcome.check = {kSaveVerified, compared, 0};
    return 0;
  }
  outcome.readBack = SaveReadBack::Differs;
  outcome.differing = static_cast<int32_t>(differing.size());
  outcome.check = {kSaveDiffers, compared, outcome.differing};
  std::vector<std::u16string> folders = WrittenPaths(run, differing);
  if (copy) {
    SaveNotice notice = Notice(SaveNoticeKind::CopyOrderDiffers);
    notice.folders = std::move(folders);
    Tell(s, std::move(notice));
    return 0;
  }
  return s.questions.writeAgain != nullptr && s.questions.writeAgain(s.questions.context, folders);
}

// The bar of the passes: one step per entry out, and one back.
int32_t PassSteps(const SaveRun& run) {
  const int32_t steps = run.end - run.root;
  return run.mode == Copy ? steps : 2 * steps;
}

// Writes, reads back, and writes again while the user asks for it. 0 when
// the last write did not get the order written.
int WriteAndCheck(Sequence& s) {
  Enter(s, SaveStage::Writing, PassSteps(s.run));
  s.outcome.began = 1;
  for (;;) {
    if (!WriteOnce(s)) {
      s.outcome.check = {kSaveNotWritten, 0, 0};
      return 0;
    }
    s.outcome.stop = SaveStop::None;
    if (!ReadBackAsksAgain(s)) return 1;
    Enter(s, SaveStage::WritingAgain, PassSteps(s.run));  // the read-back had the bar
    // A write again refused before it begins leaves the last one written.
    if (!ReadyToWrite(s)) return 1;
  }
}

// The save's last step when the user chose it: the saved files' times put
// in play order.
void PutTimesInPlayOrder(Sequence& s) {
  if (!timesInOrder) return;
  char16_t path[kMaxPath] = u"";
  FsFailure failure{};
  if (SetTimesInPlayOrder(s.run.root, s.run.end, path, &failure)) return;
  SaveNotice notice = Notice(SaveNoticeKind::TimesNotSet, path);
  notice.failure = failure;
  Tell(s, std::move(notice));
}

void Run(Sequence& s) {
  SaveRun& run = s.run;
  if (!BuildEntryPath(run.root, run.rootPath)) {
    Stop(s, SaveStop::NoPath);
    return;
  }
  if (run.mode == Complete) CopyText(run.rootPath, kMaxPath, EntryTable[0]->name);
  if (run.mode != Copy && !DriveKeepsOrder(s, run.rootPath)) return;
  if (!PrepareLocation(s)) return;
  if (run.mode == Copy && !DriveKeepsOrder(s, run.location)) return;
  run.rootLength = TextLength(run.rootPath);
  run.end = SubtreeEnd(run.root);
  if (!NothingUnsavable(s)) return;
  if (!WorkFolderRoomAvailable(s) || !RefillRoomAvailable(s)) return;
  RecordEntryInfos(run);  // before the work folder changes the saved folder's time
  if (!PrepareWorkFolder(s)) return;
  if (WriteAndCheck(s) && run.mode != Copy) PutTimesInPlayOrder(s);
}
}  // namespace

SaveOutcome RunSave(SaveRun& run, const Progress& progress, const SaveQuestions& questions) {
  Sequence s{run, progress, questions, SaveOutcome{}};
  s.outcome.phase = SavePhase::Refused;
  s.outcome.stop = SaveStop::None;
  s.outcome.check = {kSaveNotWritten, 0, 0};
  Run(s);
  // What the run kept of each entry is not needed past it (the reload that
  // follows a save builds a table anew).
  run.infos = {};
  run.existedBefore = {};
  return std::move(s.outcome);
}
