#include "ops/save_passes.h"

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
}  // namespace

int32_t CreateWorkFolder(SaveRun& run) {
  return JoinPath(run.workFolder, kMaxPath, run.location, u"Qelvo_tmp") &&
         fileServices->CreateFolder(run.workFolder);
}

namespace {
// Returns the first entry not completed, run.end when every one was; *ok 0
// when a move or copy failed.
int32_t OutPass(const SaveRun& run, int32_t* ok, const Progress& progress) {
  *ok = 1;
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    BeforeStep(progress);
    if (run.mode != Quick && AbortAsked(progress)) return i;
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (!FormPaths(run, i, source, work)) {
      *ok = 0;
      return i;
    }
    if (EntryTable[i]->isFolder) {
      if (fileServices->GetAttributes(work) == kInvalidFileAttributes) fileServices->CreateFolder(work);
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

OutPassResult WriteOut(const SaveRun& run, const Progress& progress) {
  OutPassResult out{};
  out.stop = OutPass(run, &out.ok, progress);
  // One reading after the pass decides both the undo and the end of the run.
  out.aborted = run.mode != Quick && AbortAsked(progress);
  return out;
}

void TakeBackOutPass(const SaveRun& run, const OutPassResult& out, const Progress& progress) {
  UndoOutPass(run, out.stop, progress);
  if (out.aborted ? run.mode == Complete : run.mode == Quick) fileServices->RemoveFolder(run.workFolder);
}

int32_t FlushCopies(const SaveRun& run) {
  if (run.mode == Complete) return fileServices->FlushToDisk(run.workFolder);
  if (run.mode == Copy) return fileServices->FlushToDisk(run.location);
  return 1;
}

int32_t WriteBack(const SaveRun& run, const Progress& progress) {
  RemoveSources(run, progress);
  BackPass(run, progress);
  RemoveWorkFolders(run);
  const int32_t removed = fileServices->RemoveFolder(run.workFolder);
  fileServices->FlushToDisk(run.rootPath);  // once, after every change of the save
  return removed;
}
