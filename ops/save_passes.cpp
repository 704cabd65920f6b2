#include "ops/save_passes.h"

#include <chrono>
#include <random>
#include <cstddef>

#include "model/entry_table.h"
#include "model/paths.h"
#include "platform/fs.h"

namespace {
// A long quick save flushes its moves every few seconds, well before a
// system writes back changed blocks of its own accord (Linux: after 30 s),
// and then only some of them.
constexpr auto kTimeBetweenFlushes = std::chrono::seconds(5);
std::chrono::steady_clock::time_point lastFlush;

void FlushWhenDue(const SaveRun& run) {
  if (run.mode != Quick || std::chrono::steady_clock::now() - lastFlush < kTimeBetweenFlushes) return;
  fileServices->SettleEntries(run.rootPath);
  lastFlush = std::chrono::steady_clock::now();
}

// S(i), the entry's place, and W(i), its place in the work tree. 0 when
// either does not fit: the entry is then never touched.
int FormPaths(const SaveRun& run, int32_t i, char16_t* source, char16_t* work) {
  if (!BuildEntryPath(i, source)) return 0;
  return JoinPath(work, kMaxPath, run.workFolder, source + run.rootLength + 1);
}

void RemoveWorkEntry(const SaveRun& run, int32_t k) {
  char16_t source[kMaxPath];
  char16_t work[kMaxPath];
  if (!FormPaths(run, k, source, work)) return;
  if (EntryTable[k]->isFolder) {
    fileServices->RemoveFolder(work);
  } else {
    fileServices->DeleteOneFile(work);
  }
}

// Returns how many files could not be moved back (quick save).
int32_t UndoOutPass(const SaveRun& run, int32_t stop, const Progress& progress) {
  int32_t stranded = 0;
  for (int32_t k = stop - 1; k > run.root; --k) {
    BeforeStep(progress);
    if (run.mode == Quick && !EntryTable[k]->isFolder) {
      char16_t source[kMaxPath];
      char16_t work[kMaxPath];
      if (FormPaths(run, k, source, work) && !fileServices->MoveOneFile(work, source)) ++stranded;
    } else {
      RemoveWorkEntry(run, k);
    }
  }
  return stranded;
}

// The recorded times and attributes of entry i; null when none were read.
const EntryInfo* RecordedInfo(const SaveRun& run, int32_t i) {
  return run.infos.size() == static_cast<std::size_t>(run.end - run.root) ? &run.infos[i - run.root] : nullptr;
}

void LiftRecordedReadOnly(const SaveRun& run, int32_t i, const char16_t* path) {
  if (const EntryInfo* info = RecordedInfo(run, i)) LiftReadOnly(path, *info);
}

void RemoveSources(const SaveRun& run, const Progress& progress) {
  for (int32_t j = run.end - 1; j > run.root; --j) {
    BeforeStep(progress);
    char16_t source[kMaxPath];
    if (!BuildEntryPath(j, source)) continue;
    if (EntryTable[j]->isFolder) {
      LiftRecordedReadOnly(run, j, source);
      fileServices->RemoveFolder(source);
    } else if (run.mode == Complete) {
      LiftRecordedReadOnly(run, j, source);
      fileServices->DeleteOneFile(source);
    }
  }
}

void BackPass(const SaveRun& run, const Progress& progress) {
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    BeforeStep(progress);
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (FormPaths(run, i, source, work)) {
      if (EntryTable[i]->isFolder) {
        fileServices->CreateFolder(source);  // fails where the folder stayed; that is as wanted
      } else {
        fileServices->MoveFileReplace(work, source);
      }
    }
    FlushWhenDue(run);
    StepDone(progress);
  }
}

// A folder that could not be made again at its place keeps its work copy,
// even an empty one: the temporary folder then stays and is reported.
void RemoveWorkFolders(const SaveRun& run) {
  for (int32_t j = run.end - 1; j > run.root; --j) {
    if (!EntryTable[j]->isFolder) continue;
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (FormPaths(run, j, source, work) && fileServices->GetAttributes(source) != kInvalidFileAttributes)
      fileServices->RemoveFolder(work);
  }
}

// Puts the recorded times and attributes back on every entry (folders are
// made anew, and not every driver keeps a renamed file's time), deepest
// entries first; the
// copy's root is the user's destination, not one of the entries. A drive
// that cannot carry them is not an error: results are not examined.
void ApplyEntryInfos(const SaveRun& run, bool onCopies) {
  if (run.infos.size() != static_cast<std::size_t>(run.end - run.root)) return;
  // A drive's root has no entry of its own to carry a time (and setting one
  // brings fusefat down).
  const int32_t first = fileServices->IsDriveRoot(run.rootPath) ? run.root + 1 : run.root;
  for (int32_t i = run.end - 1; i >= first; --i) {
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (onCopies) {
      if (i == run.root || !FormPaths(run, i, source, work)) continue;
      fileServices->ApplyEntryInfo(work, &run.infos[i - run.root]);
    } else if (BuildEntryPath(i, source)) {
      fileServices->ApplyEntryInfo(source, &run.infos[i - run.root]);
    }
  }
}

// Pads the folder that entry i is refilled into; a padding that fails
// leaves the order to the read-back.
void PadFolderOf(SaveRun& run, int32_t i, const char16_t* path) {
  std::vector<const char16_t*> children;
  const int32_t end = SubtreeEnd(i);
  for (int32_t child = i + 1; child < end; child = SubtreeEnd(child)) children.push_back(EntryTable[child]->name);
  run.paddings.emplace_back();
  PadFolder(path, children, &run.paddings.back());
}

void RemovePaddings(SaveRun& run) {
  for (const SlotPadding& padding : run.paddings) RemovePadding(padding);
  run.paddings.clear();
}
}  // namespace

namespace {
// The entry's path relative to the saved folder, "/" between names.
std::u16string RelativePath(const SaveRun& run, const char16_t* source) {
  std::u16string relative(source + run.rootLength + 1);
  for (char16_t& unit : relative)
    if (unit == fileServices->Separator()) unit = u'/';
  return relative;
}

int32_t DescribeRun(const SaveRun& run, SaveJournal* journal) {
  journal->mode = run.mode;
  std::random_device random;
  journal->run = (static_cast<uint64_t>(random()) << 32) ^ random();
  journal->target = run.rootPath;
  journal->work = run.workFolder;
  journal->location = run.location;
  journal->phase = JournalPhase::Begun;
  journal->entries.reserve(static_cast<std::size_t>(run.end - run.root - 1));
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    // An entry whose paths do not fit stops the out pass before it moves.
    if (!FormPaths(run, i, source, work)) break;
    JournalEntry entry{RelativePath(run, source), EntryTable[i]->isFolder != 0, false, {}};
    if (run.mode == Copy) entry.existed = fileServices->GetAttributes(work) != kInvalidFileAttributes;
    if (const EntryInfo* info = RecordedInfo(run, i)) entry.info = *info;
    journal->entries.push_back(std::move(entry));
  }
  return 1;
}

void KeepFailure(FsFailure* failure) { fileServices->LastFailure(failure); }

// Everything the run changed so far reaches the disk of every drive it
// writes. A drive writes back its changed blocks in any order, so a move
// between two folders is safe from a power cut only once both are written:
// the journal is written between two of these, and never alone.
int32_t SettleDrives(const SaveRun& run, FsFailure* failure) {
  const int32_t settled = (run.mode == Copy || fileServices->SettleEntries(run.rootPath)) &&
                          (run.mode == Quick || fileServices->SettleEntries(run.location));
  if (!settled && failure) KeepFailure(failure);
  lastFlush = std::chrono::steady_clock::now();
  return settled;
}
}  // namespace

int32_t BeginJournal(SaveRun& run, FsFailure* failure) {
  run.journalPath[0] = run.secondJournalPath[0] = run.journalFolder[0] = 0;
  *failure = FsFailure{};
  run.journal = SaveJournal{};
  SaveJournal& journal = run.journal;
  DescribeRun(run, &journal);
  char16_t first[kMaxPath];
  const char16_t* firstHome = run.mode == Copy ? run.location : run.workFolder;
  if (run.mode == Complete) {
    // On the saved drive, so that the journal travels with it.
    if (!JoinPath(run.journalFolder, kMaxPath, run.rootPath, kWorkFolderName) ||
        !fileServices->CreateFolder(run.journalFolder)) {
      KeepFailure(failure);
      run.journalFolder[0] = 0;
      return 0;
    }
    firstHome = run.journalFolder;
  }
  if (!JoinPath(first, kMaxPath, firstHome, kJournalName) || !WriteJournal(first, journal, failure)) {
    if (failure->reason == FsError::None) failure->reason = FsError::PathTooLong;
    EndJournal(run);
    return 0;
  }
  CopyText(run.journalPath, kMaxPath, first);
  char16_t second[kMaxPath];
  if (run.mode == Complete &&
      (!JoinPath(second, kMaxPath, run.location, kJournalName) || !WriteJournal(second, journal, failure))) {
    if (failure->reason == FsError::None) failure->reason = FsError::PathTooLong;
    EndJournal(run);
    return 0;
  }
  if (run.mode == Complete) CopyText(run.secondJournalPath, kMaxPath, second);
  // Nothing moves before the journals, and the folders holding them, are on disk.
  if (SettleDrives(run, failure)) return 1;
  EndJournal(run);
  return 0;
}

int32_t RecordJournalPhase(SaveRun& run, JournalPhase phase, FsFailure* failure) {
  run.journal.phase = phase;
  FsFailure ignored;
  if (!failure) failure = &ignored;
  // The pass is on disk before the journal says so, and the journal after.
  if (!SettleDrives(run, failure)) return 0;
  for (const char16_t* path : {run.journalPath, run.secondJournalPath})
    if (path[0] != 0 && !ReplaceJournal(path, run.journal, failure)) return 0;
  return SettleDrives(run, failure);
}

void EndJournal(SaveRun& run) {
  for (char16_t* path : {run.journalPath, run.secondJournalPath}) {
    if (path[0] != 0) {
      fileServices->DeleteOneFile(path);
      fileServices->DeleteOneFile(NextJournalPath(path).c_str());
    }
    path[0] = 0;
  }
  if (run.journalFolder[0] != 0) fileServices->RemoveFolder(run.journalFolder);
  run.journalFolder[0] = 0;
}

int32_t WrittenPath(const SaveRun& run, int32_t i, char16_t* out) {
  if (run.mode != Copy) return BuildEntryPath(i, out);
  if (i == run.root) return CopyText(out, kMaxPath, run.workFolder);
  char16_t source[kMaxPath];
  return FormPaths(run, i, source, out);
}

void RecordEntryInfos(SaveRun& run) {
  run.infos.assign(static_cast<std::size_t>(run.end - run.root), EntryInfo{});
  for (int32_t i = run.root; i < run.end; ++i) {
    char16_t source[kMaxPath];
    if (BuildEntryPath(i, source)) fileServices->ReadEntryInfo(source, &run.infos[i - run.root]);
  }
}

void LiftReadOnly(const char16_t* path, const EntryInfo& recorded) {
  if (!recorded.hasAttributes || !(recorded.attributes & kAttributeReadOnly)) return;
  EntryInfo lifted = recorded;
  lifted.attributes &= ~kAttributeReadOnly;
  fileServices->ApplyEntryInfo(path, &lifted);
}

int32_t FindUnsavableEntry(int32_t root, int32_t end, int32_t* leftOver) {
  const std::u16string next = NextJournalPath(kJournalName);
  for (int32_t i = root + 1; i < end; ++i) {
    const char16_t* name = EntryTable[i]->name;
    // One in the run's own place for its work folder stops the run when
    // that is made, with the message of that.
    if (EntryTable[i]->parent == root && EntryTable[i]->isFolder && TextEqual(name, kWorkFolderName)) {
      i = SubtreeEnd(i) - 1;
      continue;
    }
    *leftOver = 1;
    if ((EntryTable[i]->isFolder && TextEqual(name, kWorkFolderName)) || TextEqual(name, kJournalName) || next == name)
      return i;
    *leftOver = 0;
    for (const char16_t* unit = name; *unit != 0; ++unit)
      if (*unit == u'\n' || *unit == u'\r' || *unit == u'\\') return i;
  }
  return -1;
}

int32_t NameWorkFolder(SaveRun& run) { return JoinPath(run.workFolder, kMaxPath, run.location, kWorkFolderName); }

int32_t CreateWorkFolder(SaveRun& run) { return NameWorkFolder(run) && fileServices->CreateFolder(run.workFolder); }

namespace {
bool FailedOnExisting() {
  FsFailure failure;
  fileServices->LastFailure(&failure);
  return failure.reason == FsError::Exists;
}

// Returns the first entry not completed, run.end when every one was; *ok 0
// when a move or copy failed, -1 when the entry's paths did not fit.
int32_t OutPass(const SaveRun& run, int32_t* ok, char16_t* failedPath, const Progress& progress) {
  *ok = 1;
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    BeforeStep(progress);
    if (run.mode != Quick && AbortAsked(progress)) return i;
    failedPath[0] = 0;
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (!FormPaths(run, i, source, work)) {
      // The entry's own path, when that is what fits; its work path does not.
      if (!BuildEntryPath(i, failedPath)) failedPath[0] = 0;
      *ok = -1;
      return i;
    }
    CopyText(failedPath, kMaxPath, work);
    if (EntryTable[i]->isFolder) {
      // A work folder that cannot be made stops the pass here, with its own
      // reason; one that is there already (a second write) is used.
      if (!fileServices->CreateFolder(work) && !FailedOnExisting()) {
        *ok = 0;
        return i;
      }
    } else {
      const int done = run.mode == Quick ? fileServices->MoveOneFile(source, work)
                                         : fileServices->CopyOneFile(source, work);
      if (!done) {
        *ok = 0;
        return i;
      }
      // A complete save's copy takes its original's attributes; until they
      // are put back on the original at the end, it must be free to be
      // flushed, moved back or deleted. (A copy's own copies keep theirs.)
      if (run.mode == Complete) LiftRecordedReadOnly(run, i, work);
    }
    FlushWhenDue(run);
    StepDone(progress);
  }
  return run.end;
}
}  // namespace

OutPassResult WriteOut(SaveRun& run, const Progress& progress) {
  // A copy's destination receives the root's entries in this pass alone.
  if (run.mode == Copy) PadFolderOf(run, run.root, run.workFolder);
  OutPassResult out{};
  out.stop = OutPass(run, &out.ok, out.failedPath, progress);
  if (out.ok == -1) {
    out.ok = 0;
    out.failure = FsFailure{FsError::PathTooLong, {}};
  } else if (!out.ok) {
    fileServices->LastFailure(&out.failure);
  }
  RemovePaddings(run);
  // One reading after the pass decides both the undo and the end of the run.
  out.aborted = run.mode != Quick && AbortAsked(progress);
  return out;
}

void TakeBackOutPass(SaveRun& run, const OutPassResult& out, const Progress& progress) {
  // The journal stays while a file is still in the work folder.
  if (UndoOutPass(run, out.stop, progress) == 0) EndJournal(run);
  if (out.aborted ? run.mode == Complete : run.mode == Quick) fileServices->RemoveFolder(run.workFolder);
}

int32_t FlushCopies(SaveRun& run) {
  if (run.mode == Complete) return fileServices->FlushToDisk(run.workFolder);
  if (run.mode != Copy) return 1;
  ApplyEntryInfos(run, true);
  return fileServices->FlushToDisk(run.location);
}

int32_t WriteBack(SaveRun& run, const Progress& progress) {
  RemoveSources(run, progress);
  RecordJournalPhase(run, JournalPhase::SourcesGone);
  // What could not be removed (the saved folder itself, a folder keeping an
  // entry left out of the table) is refilled where it keeps free slots.
  for (int32_t i = run.root; i < run.end; ++i) {
    char16_t source[kMaxPath];
    if (EntryTable[i]->isFolder && BuildEntryPath(i, source) &&
        (i == run.root || fileServices->GetAttributes(source) != kInvalidFileAttributes))
      PadFolderOf(run, i, source);
  }
  BackPass(run, progress);
  RecordJournalPhase(run, JournalPhase::BackDone);
  RemovePaddings(run);
  RemoveWorkFolders(run);
  ApplyEntryInfos(run, false);
  // The journals go once the order is on disk, and the work folder with
  // them; while a file is still in the work folder they stay, so that the
  // next load can finish what this run could not.
  fileServices->FlushToDisk(run.rootPath);
  if (!HoldsOnlyJournals(run.workFolder)) return 0;
  // A quick save's journal is inside its work folder; a complete save's
  // tell of its temporary folder until that is gone.
  int32_t removed = 0;
  if (run.mode == Complete) {
    removed = fileServices->RemoveFolder(run.workFolder);
    if (removed) EndJournal(run);
  } else {
    EndJournal(run);
    removed = fileServices->RemoveFolder(run.workFolder);
  }
  fileServices->SettleEntries(run.rootPath);
  return removed;
}
