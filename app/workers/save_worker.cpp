#include "app/workers/save_worker.h"

#include "app/menu_state.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/destination.h"
#include "app/workers/load_worker.h"
#include "app/workers/worker_progress.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/fs.h"

namespace {
constexpr int kMessageUnits = kMaxPath + 64;

SaveRun run;
int32_t savedSelection = -1;

void ShowWithPath(const char16_t* format, const char16_t* path, uint32_t style) {
  char16_t text[kMessageUnits];
  FormatText(text, kMessageUnits, format, path);
  ShowMessage(text, style);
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

int PrepareWorkFolder() {
  if (run.mode == Copy || CreateWorkFolder(run)) return 1;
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

  const Progress progress = WorkerProgress(kTakeMessages | kAbortable);
  OutPassResult out = WriteOut(run, progress);
  if (out.aborted) ShowStatus(u"中止します");
  // Every file goes back to its own place before the user hears of it.
  if (out.aborted || (!out.ok && run.mode == Quick)) TakeBackOutPass(run, out, progress);
  if (out.ok && !out.aborted && !FlushCopies(run)) out.ok = 0;
  if (!out.ok) {
    ShowWithPath(u"コピー先ドライブ %s の空き容量が不足です　", run.location, kBoxIconError);
    if (run.mode == Quick && fileServices->GetAttributes(run.workFolder) != kInvalidFileAttributes)
      ReportTempFolderLeft();
  }
  if (run.mode == Copy || out.aborted || !out.ok) {
    EndWithoutReload();
    return;
  }

  DisableAbortItems();
  if (!WriteBack(run, progress)) ReportTempFolderLeft();
  ProgressDestroy(progressBar);
  WaitForWorker(StartWorker(LoadWorker, 0));
  if (savedSelection < entryCount) ExpandToEntry(savedSelection);
  SetBusy(0);
}

void RunSave(intptr_t parameter) {
  abortRequested = 0;
  if (selectedFolder < 0) return;
  run = SaveRun{};
  run.mode = static_cast<int32_t>(parameter);
  run.root = selectedFolder;
  savedSelection = selectedFolder;
  if (!BuildEntryPath(run.root, run.rootPath)) return;
  if (!PrepareLocation()) return;
  run.rootLength = TextLength(run.rootPath);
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
