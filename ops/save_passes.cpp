#include "ops/save_passes.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <random>
#include <set>
#include <string>

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/work_folder_front.h"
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

bool FailedOnExisting() {
  FsFailure failure;
  fileServices->LastFailure(&failure);
  return failure.reason == FsError::Exists;
}

// Whether folder lists root's children (any of them) and then name, last, and nothing else.
int32_t ListsOnlyEntriesThen(const char16_t* folder, int32_t root, const char16_t* name) {
  if (!fileServices->ListsWriteOrder(folder)) return 0;
  std::set<std::u16string> children;
  const int32_t end = SubtreeEnd(root);
  for (int32_t child = root + 1; child < end; child = SubtreeEnd(child)) children.insert(EntryTable[child]->name);
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return 0;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search == nullptr) return 0;
  bool others = false, last = false;
  do {
    if (TextEqual(found.name, u".") || TextEqual(found.name, u"..")) continue;
    if (last) others = true;  // something after name
    last = TextEqual(found.name, name);
    if (!last && children.count(found.name) == 0) others = true;
  } while (fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return last && !others;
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

}  // namespace

// A copy's destination held a folder of that name before the run: it stays.
bool ExistedBefore(const SaveRun& run, int32_t i) {
  const std::size_t index = static_cast<std::size_t>(i - run.root - 1);
  return run.mode == Copy && index < run.existedBefore.size() && run.existedBefore[index];
}

namespace {
// Returns how many files could not be moved back (quick save).
int32_t UndoOutPass(const SaveRun& run, int32_t stop, const Progress& progress) {
  int32_t stranded = 0;
  for (int32_t k = stop - 1; k > run.root; --k) {
    BeforeStep(progress);
    if (run.mode == Quick && !EntryTable[k]->isFolder) {
      char16_t source[kMaxPath];
      char16_t work[kMaxPath];
      if (FormPaths(run, k, source, work) && !fileServices->MoveOneFile(work, source)) ++stranded;
    } else if (!ExistedBefore(run, k)) {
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

// Stops at the first entry that cannot be put in its place: what follows
// stays in the work folder, where the journal finds it (some drivers lose a
// file whose move fails for want of room, so none is tried after one has).
void BackPass(const SaveRun& run, const Progress& progress, WriteBackResult* result) {
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    BeforeStep(progress);
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (FormPaths(run, i, source, work)) {
      // A folder that stayed (it keeps an entry left out of the table) is as wanted.
      const int placed = EntryTable[i]->isFolder
                             ? fileServices->CreateFolder(source) || FailedOnExisting()
                             : fileServices->MoveFileReplace(work, source);
      if (!placed) {
        fileServices->LastFailure(&result->failure);
        CopyText(result->failedPath, kMaxPath, source);
        result->notBack = run.end - i;
        return;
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

// Puts the recorded times and attributes back on every entry that has them
// (folders are made anew, and not every driver keeps a moved file's time),
// deepest entries first; the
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
    } else if (InfoRecorded(run.infos[i - run.root]) && BuildEntryPath(i, source)) {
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

// Into left, the first folder that keeps a placeholder it could not delete.
void RemovePaddings(SaveRun& run, char16_t* left) {
  for (const SlotPadding& padding : run.paddings)
    if (!RemovePadding(padding) && left[0] == 0) CopyText(left, kMaxPath, padding.folder.c_str());
  run.paddings.clear();
}
}  // namespace

namespace {
// The entry's path relative to the saved folder, "/" between names.
void RelativePath(const SaveRun& run, const char16_t* source, std::u16string* relative) {
  relative->assign(source + run.rootLength + 1);
  for (char16_t& unit : *relative)
    if (unit == fileServices->Separator()) unit = u'/';
}

int32_t DescribeRun(const SaveRun& run, SaveJournal* journal) {
  journal->mode = run.mode;
  std::random_device random;
  journal->run = (static_cast<uint64_t>(random()) << 32) ^ random();
  journal->target = run.rootPath;
  journal->work = run.workFolder;
  journal->location = run.location;
  journal->phase = JournalPhase::Begun;
  return 1;
}

// The entries up to the first whose paths do not fit (it stops the out pass
// before it moves); a copy's, whether each was in the destination before.
void ListEntries(SaveRun& run) {
  run.existedBefore.clear();
  int32_t i = run.root + 1;
  for (; i < run.end; ++i) {
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (!FormPaths(run, i, source, work)) break;
    if (run.mode == Copy) run.existedBefore.push_back(fileServices->GetAttributes(work) != kInvalidFileAttributes);
  }
  run.listed = i - run.root - 1;
}

int32_t ReadRunEntry(const void* context, std::size_t k, JournalEntry* entry) {
  const SaveRun& run = *static_cast<const SaveRun*>(context);
  const int32_t i = run.root + 1 + static_cast<int32_t>(k);
  char16_t source[kMaxPath];
  if (!BuildEntryPath(i, source)) return 0;  // a listed entry's paths fit: the table changed
  RelativePath(run, source, &entry->path);
  entry->isFolder = EntryTable[i]->isFolder != 0;
  entry->existed = ExistedBefore(run, i);
  const EntryInfo* info = RecordedInfo(run, i);
  entry->info = info != nullptr ? *info : EntryInfo{};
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

JournalEntrySource JournalEntriesOf(const SaveRun& run) {
  return JournalEntrySource{static_cast<std::size_t>(run.listed), ReadRunEntry, &run};
}

int32_t BeginJournal(SaveRun& run, FsFailure* failure, char16_t* failedPath) {
  run.journalPath[0] = run.secondJournalPath[0] = run.journalFolder[0] = 0;
  *failure = FsFailure{};
  char16_t ignored[kMaxPath];
  if (!failedPath) failedPath = ignored;
  failedPath[0] = 0;
  run.journal = SaveJournal{};
  SaveJournal& journal = run.journal;
  DescribeRun(run, &journal);
  ListEntries(run);
  char16_t first[kMaxPath];
  const char16_t* firstHome = run.mode == Copy ? run.location : run.workFolder;
  if (run.mode == Complete) {
    // On the saved drive, so that the journal travels with it.
    if (!JoinPath(run.journalFolder, kMaxPath, run.rootPath, kWorkFolderName) ||
        !fileServices->CreateFolder(run.journalFolder)) {
      KeepFailure(failure);
      CopyText(failedPath, kMaxPath, run.journalFolder);
      run.journalFolder[0] = 0;
      return 0;
    }
    firstHome = run.journalFolder;
    run.keptFolderLast = ListsOnlyEntriesThen(run.rootPath, run.root, kWorkFolderName);
  }
  // Flushed on its own, not left to the settle below: a power cut part-way
  // through that settle could keep the journal's entry without its bytes,
  // and the next load would find a damaged journal where none was needed.
  const JournalEntrySource entries = JournalEntriesOf(run);
  if (!JoinPath(first, kMaxPath, firstHome, kJournalName) || !WriteJournal(first, journal, entries, failure)) {
    if (failure->reason == FsError::None) failure->reason = FsError::PathTooLong;
    CopyText(failedPath, kMaxPath, first);
    EndJournal(run);
    return 0;
  }
  CopyText(run.journalPath, kMaxPath, first);
  char16_t second[kMaxPath];
  if (run.mode == Complete &&
      (!JoinPath(second, kMaxPath, run.location, kJournalName) || !WriteJournal(second, journal, entries, failure))) {
    if (failure->reason == FsError::None) failure->reason = FsError::PathTooLong;
    CopyText(failedPath, kMaxPath, second);
    EndJournal(run);
    return 0;
  }
  if (run.mode == Complete) CopyText(run.secondJournalPath, kMaxPath, second);
  // Nothing moves before the journals, and the folders holding them, are on disk.
  if (SettleDrives(run, failure)) return 1;
  EndJournal(run);
  return 0;
}

namespace {
void DropNextJournals(const SaveRun& run) {
  for (const char16_t* path : {run.journalPath, run.secondJournalPath})
    if (path[0] != 0) fileServices->DeleteOneFile(NextJournalPath(path).c_str());
}
}  // namespace

int32_t RecordJournalPhase(SaveRun& run, JournalPhase phase, FsFailure* failure) {
  run.journal.phase = phase;
  FsFailure ignored;
  if (!failure) failure = &ignored;
  // A quick save cut off before all is back is put right by the same moves
  // whatever pass it was in: only BackDone is worth writing. What follows
  // it (the clean-up) is flushed before the journal goes, and a journal
  // that did not reach the disk only makes the next load move everything again.
  const bool record = run.mode != Quick || phase == JournalPhase::BackDone;
  // The record waits beside each journal, to reach the disk with the pass
  // (the next journal counts only where the journal itself is gone); it
  // becomes the journal once the pass is on disk, and is flushed after.
  int32_t written = 1;
  FsFailure writeFailure{};
  for (const char16_t* path : {run.journalPath, run.secondJournalPath})
    if (record && written && path[0] != 0)
      written = WriteNextJournal(path, run.journal, JournalEntriesOf(run), &writeFailure);
  if (!SettleDrives(run, failure) || !written) {
    if (!written) *failure = writeFailure;
    DropNextJournals(run);
    return 0;
  }
  if (!record) return 1;
  for (const char16_t* path : {run.journalPath, run.secondJournalPath})
    if (path[0] != 0 && !InstallNextJournal(path, failure)) return 0;
  return run.mode == Quick || SettleDrives(run, failure);
}

void EndJournal(SaveRun& run) {
  for (char16_t* path : {run.journalPath, run.secondJournalPath}) {
    // The next journal first: alone, it would stand for the journal.
    if (path[0] != 0) {
      fileServices->DeleteOneFile(NextJournalPath(path).c_str());
      fileServices->DeleteOneFile(path);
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

namespace {
// A quick save only moves its files within the drive: where the drive's
// moves keep what the save would put back, a file's is neither read nor put
// back (its info stays unrecorded). The saved folder's own info tells
// whether the drive tells attributes at all.
bool MovesKeepFileInfo(const SaveRun& run, const EntryInfo& rootInfo) {
  DirectoryGeometry geometry{};
  return run.mode == Quick && fileServices->DescribeDirectory(run.rootPath, &geometry) && geometry.movesKeepTime &&
         (geometry.movesKeepAttributes || !rootInfo.hasAttributes);
}
}  // namespace

void RecordEntryInfos(SaveRun& run) {
  run.infos.assign(static_cast<std::size_t>(run.end - run.root), EntryInfo{});
  bool filesKept = false;
  for (int32_t i = run.root; i < run.end; ++i) {
    char16_t source[kMaxPath];
    if (filesKept && !EntryTable[i]->isFolder) continue;
    if (BuildEntryPath(i, source)) fileServices->ReadEntryInfo(source, &run.infos[i - run.root]);
    if (i == run.root) filesKept = MovesKeepFileInfo(run, run.infos[0]);
  }
}

int32_t InfoRecorded(const EntryInfo& info) { return info.modified != 0 || info.hasAttributes; }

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
    if ((EntryTable[i]->isFolder && IsWorkFolderName(name)) || TextEqual(name, kJournalName) || next == name)
      return i;
    *leftOver = 0;
    for (const char16_t* unit = name; *unit != 0; ++unit)
      if (*unit == u'\n' || *unit == u'\r' || *unit == u'\\') return i;
  }
  return -1;
}


int32_t NameWorkFolder(SaveRun& run) { return JoinPath(run.workFolder, kMaxPath, run.location, kWorkFolderName); }

int32_t CreateWorkFolder(SaveRun& run) {
  if (!NameWorkFolder(run) || !fileServices->CreateFolder(run.workFolder)) return 0;
  if (run.mode == Quick) run.keptFolderLast = ListsOnlyEntriesThen(run.rootPath, run.root, kWorkFolderName);
  return 1;
}

namespace {
// A hash of a name as the drives compare it where MoveIntoOwnFolder does
// not check (FUSE drivers), ASCII letters without case; false for a name
// with other characters, whose case each driver folds by its own table, and
// for one with a '~', which a FAT driver may take for another entry's short
// name.
bool AsciiCaseHash(const char16_t* name, uint64_t* hash) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const char16_t* unit = name; *unit != 0; ++unit) {
    if (*unit >= 0x80 || *unit == u'~') return false;
    const char16_t upper = *unit >= u'a' && *unit <= u'z' ? static_cast<char16_t>(*unit - u'a' + u'A') : *unit;
    h = (h ^ upper) * 1099511628211ull;
  }
  *hash = h;
  return true;
}

// Clears unchecked (by index from run.root) for each child of folder whose
// name may meet another's there: all of them when one has a name
// AsciiCaseHash cannot vouch for, else each whose hash an earlier name of
// the folder has (the work folder's own: the journal's names too).
void CheckNamesThatMayMeet(const SaveRun& run, int32_t folder, std::vector<char>& unchecked,
                           std::vector<std::pair<uint64_t, int32_t>>& names) {
  names.clear();
  if (folder == run.root)
    for (const std::u16string& name : {std::u16string(kJournalName), NextJournalPath(kJournalName)}) {
      uint64_t hash = 0;
      AsciiCaseHash(name.c_str(), &hash);
      names.push_back({hash, run.root});
    }
  bool plain = true;
  const int32_t end = SubtreeEnd(folder);
  for (int32_t child = folder + 1; child < end; child = SubtreeEnd(child)) {
    uint64_t hash = 0;
    plain = plain && AsciiCaseHash(EntryTable[child]->name, &hash);
    names.push_back({hash, child});
  }
  std::sort(names.begin(), names.end());
  for (std::size_t k = 0; k < names.size(); ++k)
    if (names[k].second != run.root && (!plain || (k > 0 && names[k].first == names[k - 1].first)))
      unchecked[names[k].second - run.root] = 0;
}

// The entries a quick save may move into its work tree unchecked (1 each,
// by index from run.root). The tree is the save's own: made in this run and
// written by it alone, each of its folders receives the names of one folder,
// which held each name once, and the work folder holds the journal's too. A
// name that may meet one there when case is ignored (a journal's, or a
// sibling written by a system that keeps case apart; two names of one hash
// are taken to meet), every child of a folder with a name AsciiCaseHash
// cannot vouch for, and everything below a folder moved with the check
// (made again, it may be one folder with another's) is moved with the check.
std::vector<char> UncheckedMoves(const SaveRun& run) {
  std::vector<char> unchecked(static_cast<std::size_t>(run.end - run.root), 1);
  std::vector<std::pair<uint64_t, int32_t>> names;  // of one folder's children, hash and index
  for (int32_t i = run.root; i < run.end; ++i)
    if (EntryTable[i]->isFolder) CheckNamesThatMayMeet(run, i, unchecked, names);
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    const int32_t parent = EntryTable[i]->parent;
    if (parent != run.root && !unchecked[parent - run.root]) unchecked[i - run.root] = 0;
  }
  return unchecked;
}

// A quick save's move of entry i into the work tree.
int MoveOut(const std::vector<char>& unchecked, const SaveRun& run, int32_t i, const char16_t* source,
            const char16_t* work) {
  return unchecked[i - run.root] ? fileServices->MoveIntoOwnFolder(source, work)
                                 : fileServices->MoveOneFile(source, work);
}

// Fills out->stop with the first entry not completed (run.end when every
// one was); a move or copy that failed, or an entry whose paths do not fit
// (PathTooLong), leaves out->ok 0 with the failure and the path.
void OutPass(const SaveRun& run, OutPassResult* out, const Progress& progress) {
  out->ok = 1;
  char16_t* failedPath = out->failedPath;
  const std::vector<char> unchecked = run.mode == Quick ? UncheckedMoves(run) : std::vector<char>();
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    out->stop = i;
    BeforeStep(progress);
    if (run.mode != Quick && AbortAsked(progress)) return;
    failedPath[0] = 0;
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (!FormPaths(run, i, source, work)) {
      // The entry's own path, when that is what fits; its work path does not.
      if (!BuildEntryPath(i, failedPath)) failedPath[0] = 0;
      out->ok = 0;
      out->failure = FsFailure{FsError::PathTooLong, {}};
      return;
    }
    CopyText(failedPath, kMaxPath, work);
    // A work folder that cannot be made stops the pass here, with its own
    // reason; one that is there already (a second write) is used.
    const int done = EntryTable[i]->isFolder ? fileServices->CreateFolder(work) || FailedOnExisting()
                     : run.mode == Quick    ? MoveOut(unchecked, run, i, source, work)
                                            : fileServices->CopyOneFile(source, work);
    if (!done) {
      out->ok = 0;
      fileServices->LastFailure(&out->failure);
      return;
    }
    // A complete save's copy takes its original's attributes; until they
    // are put back on the original at the end, it must be free to be
    // flushed, moved back or deleted. (A copy's own copies keep theirs.)
    if (!EntryTable[i]->isFolder && run.mode == Complete) LiftRecordedReadOnly(run, i, work);
    FlushWhenDue(run);
    StepDone(progress);
  }
  out->stop = run.end;
}
}  // namespace

OutPassResult WriteOut(SaveRun& run, const Progress& progress) {
  // A copy's destination receives the root's entries in this pass alone.
  if (run.mode == Copy) PadFolderOf(run, run.root, run.workFolder);
  OutPassResult out{};
  OutPass(run, &out, progress);
  out.placeholdersLeft[0] = 0;
  RemovePaddings(run, out.placeholdersLeft);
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

namespace {
// The folder the run keeps in the saved folder (a quick save's work folder,
// a complete save's journal folder) goes to its front before the refill.
void BringKeptFolderForward(SaveRun& run) {
  char16_t* folder = run.mode == Quick ? run.workFolder : run.journalFolder;
  if (folder[0] == 0 || BringWorkFolderForward(run.rootPath, folder)) return;
  JoinPath(run.journalPath, kMaxPath, folder, kJournalName);
}
}  // namespace

WriteBackResult WriteBack(SaveRun& run, const Progress& progress) {
  WriteBackResult result{};
  RemoveSources(run, progress);
  RecordJournalPhase(run, JournalPhase::SourcesGone);
  if (!run.keptFolderLast) BringKeptFolderForward(run);
  // What could not be removed (the saved folder itself, a folder keeping an
  // entry left out of the table) is refilled where it keeps free slots.
  for (int32_t i = run.root; i < run.end; ++i) {
    char16_t source[kMaxPath];
    if (i == run.root && run.keptFolderLast) continue;
    if (EntryTable[i]->isFolder && BuildEntryPath(i, source) &&
        (i == run.root || fileServices->GetAttributes(source) != kInvalidFileAttributes))
      PadFolderOf(run, i, source);
  }
  BackPass(run, progress, &result);
  if (result.notBack == 0) RecordJournalPhase(run, JournalPhase::BackDone);
  RemovePaddings(run, result.placeholdersLeft);
  RemoveWorkFolders(run);
  ApplyEntryInfos(run, false);
  // The journals go once the order is on disk, and the work folder with
  // them; while a file is still in the work folder they stay, so that the
  // next load can finish what this run could not.
  fileServices->FlushToDisk(run.rootPath);
  if (result.notBack > 0 || !HoldsOnlyJournals(run.workFolder)) return result;
  // A quick save's journal is inside its work folder; a complete save's
  // tell of its temporary folder until that is gone.
  if (run.mode == Complete) {
    result.workFolderGone = fileServices->RemoveFolder(run.workFolder);
    if (result.workFolderGone) EndJournal(run);
  } else {
    EndJournal(run);
    result.workFolderGone = fileServices->RemoveFolder(run.workFolder);
  }
  fileServices->SettleEntries(run.rootPath);
  return result;
}
