#include "app/workers/save_worker.h"

#include "app/menu_state.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/destination.h"
#include "app/workers/load_worker.h"
#include "app/workers/save_outcome.h"
#include "app/workers/save_times.h"
#include "app/workers/worker_progress.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/directory_room.h"
#include "ops/work_room.h"
#include "platform/fs.h"
#include "app/texts.h"

namespace {
constexpr int kMessageUnits = kMaxPath + 128;

SaveRun run;
int32_t savedSelection = -1;

void ShowWithPath(const char16_t* format, const char16_t* path, uint32_t style) {
  char16_t text[kMessageUnits];
  FormatText(text, kMessageUnits, format, path);
  ShowMessage(text, style);
}

// A byte count with a comma between each group of three digits.
void FormatByteCount(uint64_t value, char16_t* out) {
  char16_t digits[32];
  int length = 0;
  do {
    if (length > 0 && length % 4 == 3) digits[length++] = u',';
    digits[length++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = 0; i < length; ++i) out[i] = digits[length - 1 - i];
  out[length] = 0;
}

// A complete save's work folder holds the good copies of whatever did not
// get back: the message says so.
void ReportTempFolderLeft() {
  ShowWithPath(UiText(run.mode == Complete ? kTextFailTempFolderKept : kTextFailTempFolderLeft),
               run.workFolder, kBoxIconError);
}

void EndWithoutReload() {
  ProgressDestroy(progressBar);
  ShowStatus(nullptr);
  SetBusy(0);
}

// Picks the location; 0 when the run ends before anything is written.
int PrepareLocation() {
  switch (run.mode) {
    case Quick:
      return CopyText(run.location, kMaxPath, run.rootPath);
    case Complete:
      run.root = 0;
      CopyText(run.rootPath, kMaxPath, EntryTable[0]->name);
      if (!ChooseTempLocation(run.rootPath, run.location)) return 0;
      return CheckFreeSpace(run.location, run.rootPath);
    default:
      if (!ChooseCopyDestination(run.rootPath, run.location)) return 0;
      return CopyText(run.workFolder, kMaxPath, run.location);
  }
}

// A quick save's work folders need room of their own on the drive: a
// directory that cannot grow part-way through the out pass loses files on
// some drivers. Refused before anything moves.
int WorkFolderRoomAvailable() {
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
  char16_t bytes[32];
  FormatByteCount(needed, bytes);
  char16_t text[kMessageUnits];
  FormatText(text, kMessageUnits, UiText(kTextFailWorkFolderSpace),
             run.location, bytes);
  ShowMessage(text, kBoxIconWarning);
  return 0;
}

// Every folder the run refills can take its entries back, counted in the
// directory slots of its file system; refused before anything moves.
int RefillRoomAvailable() {
  RoomShortage shortage{};
  if (RefillFits(run, &shortage)) return 1;
  char16_t text[kMessageUnits];
  FormatText(text, kMessageUnits, UiText(kTextFailRefillRoom), shortage.folder, static_cast<int>(shortage.needed),
             static_cast<int>(shortage.available));
  ShowMessage(text, kBoxIconWarning);
  return 0;
}

// What was already there when the run made its work folder or journal: another
// save at work in the same place, or what a save cut off left.
void ShowTaken(const char16_t* path) {
  const uint32_t attributes = fileServices->GetAttributes(path);
  const bool folder = attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory);
  ShowWithPath(UiText(folder ? kTextFailWorkFolderTaken : kTextFailJournalTaken), path, kBoxIconError);
}

// The work folder and the journals that tell how to put right a run cut
// off part-way; nothing is left of them when they cannot be made.
int Journal() {
  OutPassResult out{};
  if (BeginJournal(run, &out.failure, out.failedPath)) return 1;
  if (out.failure.reason == FsError::Exists && out.failedPath[0] != 0) {
    ShowTaken(out.failedPath);
  } else {
    ShowOutPassFailure(run, out);
  }
  return 0;
}

// A complete save's journals come before its temporary folder: the saved
// drive tells of the folder on the other drive before there is one.
int PrepareWorkFolder() {
  if (run.mode == Copy) return Journal();
  const int named = NameWorkFolder(run);
  if (named && run.mode == Complete && !Journal()) return 0;
  if (!named || !CreateWorkFolder(run)) {
    FsFailure failure;
    fileServices->LastFailure(&failure);
    if (run.mode == Complete) EndJournal(run);
    if (named && failure.reason == FsError::Exists) {
      ShowTaken(run.workFolder);
    } else {
      ShowMessage(UiText(kTextFailTempFolder), kBoxOk);
    }
    return 0;
  }
  if (run.mode == Complete || Journal()) return 1;
  fileServices->RemoveFolder(run.workFolder);
  return 0;
}

// Why an entry could not go back: a folder whose directory cannot grow
// said "no space" for want of slots.
const char16_t* NotBackReason(const WriteBackResult& back) {
  if (back.failure.reason == FsError::NoSpace) {
    char16_t folder[kMaxPath];
    CopyText(folder, kMaxPath, back.failedPath);
    for (int32_t k = TextLength(folder) - 1; k > 0; --k)
      if (folder[k] == fileServices->Separator()) {
        folder[k] = 0;
        break;
      }
    DirectoryGeometry geometry{};
    if (fileServices->DescribeDirectory(folder, &geometry) && geometry.fixedSize)
      return UiText(kTextReasonNoRoomInFolder);
  }
  return ReasonPhrase(back.failure, UiText(kTextReasonNotWritten));
}

// A back pass that stopped: the entry, why, and where the rest wait.
void ReportNotBack(const WriteBackResult& back, char16_t* outcome) {
  const char16_t* reason = NotBackReason(back);
  char16_t text[kMessageUnits * 2];
  FormatText(text, kMessageUnits * 2, UiText(kTextFailNotBack), back.failedPath, reason, back.notBack,
             run.workFolder);
  ShowMessage(text, kBoxIconError);
  FormatText(outcome, kMaxPath + 64, UiText(kTextOutcomeSaveNotBack), reason, back.notBack, run.workFolder);
}

// The entries a taken-back copy made that are still in the destination.
int32_t CopyLeftovers(const SaveRun& copy, int32_t stop) {
  int32_t left = 0;
  for (int32_t i = copy.root + 1; i < stop; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - copy.root - 1);
    if (k < copy.journal.entries.size() && copy.journal.entries[k].existed) continue;
    char16_t path[kMaxPath];
    if (WrittenPath(copy, i, path) && fileServices->GetAttributes(path) != kInvalidFileAttributes) ++left;
  }
  return left;
}

// An empty placeholder that stayed is harmless, but the user sees it.
void ReportPlaceholdersLeft(const char16_t* folder) {
  if (folder[0] != 0) ShowWithPath(UiText(kTextFailPlaceholdersLeft), folder, kBoxIconWarning);
}

// A failed flush: the copies may not be on disk.
void NoteFlushFailure(OutPassResult* out) {
  out->ok = 0;
  fileServices->LastFailure(&out->failure);
  CopyText(out->failedPath, kMaxPath, run.mode == Complete ? run.workFolder : run.location);
}

// One write of the order. 0 when the run ended with its messages shown
// (aborted or failed: nothing to read back, outcome says why); 1 when
// everything was written.
int WriteOnce(const Progress& progress, char16_t* outcome) {
  OutPassResult out = WriteOut(run, progress);
  ReportPlaceholdersLeft(out.placeholdersLeft);
  if (out.aborted) ShowStatus(UiText(kTextStatusAborting));
  // Every file goes back to its own place before the user hears of it; a
  // copy that failed takes back what it made, as one aborted does.
  if (out.aborted || (!out.ok && run.mode != Complete)) TakeBackOutPass(run, out, progress);
  if (out.ok && !out.aborted && !FlushCopies(run)) NoteFlushFailure(&out);
  // Only a journal that knows the copies are whole lets the originals go;
  // a quick save's journal needs no phase to be put right.
  if (out.ok && !out.aborted && run.mode != Copy && !RecordJournalPhase(run, JournalPhase::OutDone, &out.failure) &&
      run.mode == Complete) {
    out.ok = 0;
    CopyText(out.failedPath, kMaxPath, run.journalPath);
  }
  // A failed complete save keeps its copies and journals, for the next load to take back.
  if (!out.ok) {
    ShowOutPassFailure(run, out);
    if (run.mode == Quick && fileServices->GetAttributes(run.workFolder) != kInvalidFileAttributes)
      ReportTempFolderLeft();
    if (run.mode == Copy && CopyLeftovers(run, out.stop) > 0)
      ShowWithPath(UiText(kTextFailCopyPartLeft), run.location, kBoxIconError);
  }
  if (out.aborted || !out.ok) {
    DescribeUnwrittenRun(run, out, outcome);
    return 0;
  }
  if (run.mode == Copy) {
    // Recorded first: a journal that cannot be deleted must not undo the copy.
    RecordJournalPhase(run, JournalPhase::OutDone);
    EndJournal(run);
    return 1;
  }
  DisableAbortItems();
  const WriteBackResult back = WriteBack(run, progress);
  ReportPlaceholdersLeft(back.placeholdersLeft);
  if (back.notBack > 0) {
    ReportNotBack(back, outcome);
    return 0;
  }
  if (!back.workFolderGone) ReportTempFolderLeft();
  return 1;
}

// The bar of the passes: one step per entry out, and one back.
void StartPassesBar() {
  const int32_t steps = run.end - run.root;
  ProgressSetRange(progressBar, 0, run.mode == Copy ? steps : 2 * steps);
  ProgressSetPos(progressBar, 0);
}

// Writes, reads back, and writes again while the user asks for it.
int WriteAndCheck(const Progress& progress, char16_t* outcome) {
  for (;;) {
    if (!WriteOnce(progress, outcome)) {
      lastSaveCheck = {kSaveNotWritten, 0, 0};
      return 0;
    }
    if (CheckWrittenOrder(run, outcome) != kWriteAgain) return 1;
    StartPassesBar();  // the read-back had the bar
    if (!WorkFolderRoomAvailable() || !RefillRoomAvailable() || !PrepareWorkFolder()) return 1;
  }
}

void WriteOrder() {
  SetBusy(1);
  if (run.mode == Quick) DisableAbortItems();
  ShowStatus(UiText(kTextStatusSaving));
  CreateProgressBar();
  StartPassesBar();

  char16_t outcome[kMaxPath + 64] = u"";
  const int written = WriteAndCheck(WorkerProgress(kTakeMessages | kAbortable), outcome);
  if (!written || run.mode == Copy) {
    EndWithoutReload();
    if (outcome[0] != 0) ShowStatus(outcome);
    return;
  }
  PutTimesInPlayOrder(run.root, run.end);
  if (run.root > 0) {
    ReloadSavedFolder(run.root);
    ProgressDestroy(progressBar);
  } else {
    ProgressDestroy(progressBar);
    WaitForWorker(StartWorker(LoadWorker, 0));
  }
  if (outcome[0] != 0) ShowStatus(outcome);
  SetBusy(0);
}

// What an interrupted save left is put right by a load first; a name that a
// journal cannot hold is not moved at all.
int NothingUnsavable() {
  int32_t leftOver = 0;
  const int32_t found = FindUnsavableEntry(run.root, run.end, &leftOver);
  char16_t path[kMaxPath];
  if (found < 0) return 1;
  if (!BuildEntryPath(found, path)) CopyText(path, kMaxPath, EntryTable[found]->name);
  ShowWithPath(UiText(leftOver ? kTextSaveHoldsUnfinishedRun : kTextSaveNameUnwritable), path, kBoxIconWarning);
  return 0;
}

// The drive the run writes keeps an order, or the user goes on all the same.
int DriveKeepsOrder() { return ConfirmOrderKeepingDrive(run.mode == Copy ? run.location : run.rootPath); }

void RunSave(intptr_t parameter) {
  abortRequested = 0;
  lastSaveCheck = {kSaveNotWritten, 0, 0};
  if (selectedFolder < 0) return;
  run = SaveRun{};
  run.mode = static_cast<int32_t>(parameter & ~kSaveWholeTable);
  run.root = (parameter & kSaveWholeTable) ? 0 : selectedFolder;
  savedSelection = selectedFolder;
  if (!BuildEntryPath(run.root, run.rootPath)) return;
  if (run.mode == Complete) CopyText(run.rootPath, kMaxPath, EntryTable[0]->name);
  if (run.mode != Copy && !DriveKeepsOrder()) return;
  if (!PrepareLocation()) return;
  if (run.mode == Copy && !DriveKeepsOrder()) return;
  run.rootLength = TextLength(run.rootPath);
  run.end = SubtreeEnd(run.root);
  if (!NothingUnsavable()) return;
  if (!WorkFolderRoomAvailable() || !RefillRoomAvailable()) return;
  RecordEntryInfos(run);  // before the work folder changes the saved folder's time
  if (!PrepareWorkFolder()) return;
  WriteOrder();
}
}  // namespace

uint32_t SaveWorker(intptr_t parameter) {
  // From the first step on, so that closing the window waits, also while
  // a picker is open.
  saveRunning = 1;
  RunSave(parameter);
  saveRunning = 0;
  return 0;
}
