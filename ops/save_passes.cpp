#include "ops/save_passes.h"

#include <cstddef>

#include "model/entry_table.h"
#include "model/paths.h"
#include "platform/fs.h"

namespace {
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

void UndoOutPass(const SaveRun& run, int32_t stop, const Progress& progress) {
  for (int32_t k = stop - 1; k > run.root; --k) {
    BeforeStep(progress);
    if (run.mode == Quick && !EntryTable[k]->isFolder) {
      char16_t source[kMaxPath];
      char16_t work[kMaxPath];
      if (FormPaths(run, k, source, work)) fileServices->MoveOneFile(work, source);
    } else {
      RemoveWorkEntry(run, k);
    }
  }
}

void RemoveSources(const SaveRun& run, const Progress& progress) {
  for (int32_t j = run.end - 1; j > run.root; --j) {
    BeforeStep(progress);
    char16_t source[kMaxPath];
    if (!BuildEntryPath(j, source)) continue;
    if (EntryTable[j]->isFolder) {
      fileServices->RemoveFolder(source);
    } else if (run.mode == Complete) {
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
        if (fileServices->GetAttributes(source) == kInvalidFileAttributes)
          fileServices->CreateFolder(source);
      } else {
        fileServices->MoveFileReplace(work, source);
      }
    }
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

int32_t CreateWorkFolder(SaveRun& run) {
  return JoinPath(run.workFolder, kMaxPath, run.location, u"Qelvo_tmp") &&
         fileServices->CreateFolder(run.workFolder);
}

namespace {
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
      // A work folder that cannot be made stops the pass here, with its own reason.
      if (fileServices->GetAttributes(work) == kInvalidFileAttributes && !fileServices->CreateFolder(work)) {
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
    }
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
  UndoOutPass(run, out.stop, progress);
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
  // What could not be removed (the saved folder itself, a folder keeping an
  // entry left out of the table) is refilled where it keeps free slots.
  for (int32_t i = run.root; i < run.end; ++i) {
    char16_t source[kMaxPath];
    if (EntryTable[i]->isFolder && BuildEntryPath(i, source) &&
        (i == run.root || fileServices->GetAttributes(source) != kInvalidFileAttributes))
      PadFolderOf(run, i, source);
  }
  BackPass(run, progress);
  RemovePaddings(run);
  RemoveWorkFolders(run);
  const int32_t removed = fileServices->RemoveFolder(run.workFolder);
  ApplyEntryInfos(run, false);
  fileServices->FlushToDisk(run.rootPath);  // once, after every change of the save
  return removed;
}
