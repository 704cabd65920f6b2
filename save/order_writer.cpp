#include "save/order_writer.h"

#include "load/load_worker.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "model/paths.h"
#include "platform/fs.h"
#include "save/destination.h"
#include "ui/folder_tree.h"
#include "ui/layout.h"
#include "ui/menu_state.h"
#include "ui/widgets.h"

namespace {
constexpr int kMessageUnits = kMaxPath + 64;

struct SaveRun {
  int32_t mode;
  int32_t root;
  int32_t savedSelection;
  int32_t end;
  char16_t rootPath[kMaxPath];
  char16_t location[kMaxPath];
  char16_t workFolder[kMaxPath];
  int32_t rootLength;
};

SaveRun run;

// S(i), the entry's place, and W(i), its place in the work tree. 0 when
// either does not fit: the entry is then never touched.
int FormPaths(int32_t i, char16_t* source, char16_t* work) {
  if (!BuildEntryPath(i, source)) return 0;
  return JoinPath(work, kMaxPath, run.workFolder, source + run.rootLength + 1);
}

void ShowWithPath(const char16_t* format, const char16_t* path, uint32_t style) {
  char16_t text[kMessageUnits];
  FormatText(text, kMessageUnits, format, path);
  ShowMessage(text, style);
}

void RemoveWorkEntry(int32_t k) {
  char16_t source[kMaxPath];
  char16_t work[kMaxPath];
  if (!FormPaths(k, source, work)) return;
  if (EntryTable[k]->isFolder) {
    fileServices->RemoveFolder(work);
  } else {
    fileServices->DeleteOneFile(work);
  }
}

// Takes back what an interrupted out pass did, newest first.
void UndoOutPass(int32_t stop) {
  for (int32_t k = stop - 1; k > run.root; --k) {
    WorkerTakeOneMessage();
    if (run.mode == Quick && !EntryTable[k]->isFolder) {
      char16_t source[kMaxPath];
      char16_t work[kMaxPath];
      if (FormPaths(k, source, work)) fileServices->MoveOneFile(work, source);
    } else {
      RemoveWorkEntry(k);
    }
  }
}

// Returns the index of the first entry the pass did not complete, end when
// it ran through; *ok becomes 0 when a move or copy failed.
int32_t OutPass(int32_t* ok) {
  *ok = 1;
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    WorkerTakeOneMessage();
    if (run.mode != Quick && abortRequested) return i;
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (!FormPaths(i, source, work)) {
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
    ProgressStep(progressBar);
  }
  return run.end;
}

void RemoveSources() {
  for (int32_t j = run.end - 1; j > run.root; --j) {
    WorkerTakeOneMessage();
    char16_t source[kMaxPath];
    if (!BuildEntryPath(j, source)) continue;
    if (EntryTable[j]->isFolder) {
      fileServices->RemoveFolder(source);
    } else if (run.mode == Complete) {
      fileServices->DeleteOneFile(source);
    }
  }
}

void BackPass() {
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    WorkerTakeOneMessage();
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (FormPaths(i, source, work)) {
      if (EntryTable[i]->isFolder) {
        if (fileServices->GetAttributes(source) == kInvalidFileAttributes)
          fileServices->CreateFolder(source);
      } else {
        fileServices->MoveFileReplace(work, source);
      }
    }
    ProgressStep(progressBar);
  }
}

// A folder that could not be made again at its place keeps its work copy,
// even an empty one: the temporary folder then stays and is reported.
void RemoveWorkFolders() {
  for (int32_t j = run.end - 1; j > run.root; --j) {
    if (!EntryTable[j]->isFolder) continue;
    char16_t source[kMaxPath];
    char16_t work[kMaxPath];
    if (FormPaths(j, source, work) && fileServices->GetAttributes(source) != kInvalidFileAttributes)
      fileServices->RemoveFolder(work);
  }
}

void ReportTempFolderLeft() {
  ShowWithPath(u"テンポラリフォルダ %s を削除できませんでした　", run.workFolder, kBoxIconError);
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

int CreateWorkFolder() {
  if (run.mode == Copy) return 1;
  if (JoinPath(run.workFolder, kMaxPath, run.location, u"Qelvo_tmp") &&
      fileServices->CreateFolder(run.workFolder))
    return 1;
  ShowMessage(u"テンポラリフォルダ作成エラー　", kBoxOk);
  return 0;
}

void WriteOrder() {
  SetBusy(1);
  if (run.mode == Quick) DisableAbortItems();
  run.end = SubtreeEnd(run.root);
  ShowStatus(u"ディスクに保存中");
  CreateProgressBar();
  const int32_t steps = run.end - run.root;
  ProgressSetRange(progressBar, 0, run.mode == Copy ? steps : 2 * steps);
  ProgressSetPos(progressBar, 0);

  int32_t ok = 1;
  const int32_t stop = OutPass(&ok);
  const bool aborted = run.mode != Quick && abortRequested;
  if (aborted) {
    ShowStatus(u"中止します");
    UndoOutPass(stop);
    if (run.mode == Complete) fileServices->RemoveFolder(run.workFolder);
  } else if (!ok && run.mode == Quick) {
    // Every file goes back to its own place before the user hears of it.
    UndoOutPass(stop);
    fileServices->RemoveFolder(run.workFolder);
  }
  // A complete save deletes no original before every copy is on disk.
  if (ok && !aborted && run.mode == Complete && !fileServices->FlushToDisk(run.workFolder)) ok = 0;
  if (!ok) {
    ShowWithPath(u"コピー先ドライブ %s の空き容量が不足です　", run.location, kBoxIconError);
    if (run.mode == Quick && fileServices->GetAttributes(run.workFolder) != kInvalidFileAttributes)
      ReportTempFolderLeft();
  }
  if (ok && !aborted && run.mode == Copy && !fileServices->FlushToDisk(run.location)) {
    ok = 0;
    ShowWithPath(u"コピー先ドライブ %s の空き容量が不足です　", run.location, kBoxIconError);
  }
  if (run.mode == Copy || aborted || !ok) {
    EndWithoutReload();
    return;
  }

  DisableAbortItems();
  RemoveSources();
  BackPass();
  RemoveWorkFolders();
  const int removed = fileServices->RemoveFolder(run.workFolder);
  fileServices->FlushToDisk(run.rootPath);  // once, after every change of the save
  if (!removed) ReportTempFolderLeft();
  ProgressDestroy(progressBar);
  WaitForWorker(StartWorker(LoadWorker, 0));
  if (run.savedSelection < entryCount) ExpandToEntry(run.savedSelection);
  SetBusy(0);
}

uint32_t RunSave(intptr_t parameter) {
  abortRequested = 0;
  if (selectedFolder < 0) return 0;
  run = SaveRun{};
  run.mode = static_cast<int32_t>(parameter);
  run.root = selectedFolder;
  run.savedSelection = selectedFolder;
  if (!BuildEntryPath(run.root, run.rootPath)) return 0;
  if (!PrepareLocation()) return 0;
  run.rootLength = TextLength(run.rootPath);
  if (!CreateWorkFolder()) return 0;
  WriteOrder();
  return 0;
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
