#include "app/workers/load_worker.h"

#include <string>
#include <vector>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/recover_work.h"
#include "ops/scan.h"
#include "platform/fs.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/menu_state.h"
#include "app/widgets.h"
#include "app/workers/worker_progress.h"

namespace {
// The work folders of quick saves that were cut off, one full path a line,
// in reverse table order (a deeper one before the folder that holds it).
std::u16string WorkFoldersInTable(std::vector<int32_t>* found) {
  std::u16string lines;
  for (int32_t i = entryCount - 1; i > 0; --i) {
    char16_t path[kMaxPath];
    if (!IsWorkFolder(i) || !BuildEntryPath(i, path)) continue;
    found->push_back(i);
    if (!lines.empty()) lines += u'\n';
    lines += path;
  }
  return lines;
}

// Offers to put back what interrupted quick saves left; returns 1 when it
// moved anything, so that the target is scanned again. *outcome gets the
// text for the status bar.
int32_t OfferToPutBackWorkFolders(char16_t* outcome) {
  std::vector<int32_t> found;
  const std::u16string lines = WorkFoldersInTable(&found);
  if (found.empty()) return 0;
  std::vector<char16_t> question(lines.size() + 128);
  FormatText(question.data(), static_cast<int>(question.size()),
             u"前回の保存が途中で止まったままです　次の作業フォルダの中身を元の場所に戻しますか？　\n\n%s",
             lines.c_str());
  if (ShowMessage(question.data(), kBoxYesNoCancel | kBoxIconQuestion) != kAnswerYes) return 0;
  int32_t allBack = 1;
  for (int32_t i : found) {
    char16_t work[kMaxPath];
    char16_t folder[kMaxPath];
    int32_t leftBehind = 0;
    if (!BuildEntryPath(i, work) || !BuildEntryPath(EntryTable[i]->parent, folder)) continue;
    if (!PutBackWorkFolder(work, folder, &leftBehind)) {
      allBack = 0;
      char16_t text[kMaxPath + 128];
      FormatText(text, kMaxPath + 128,
                 u"作業フォルダ %s に、元の場所へ戻せなかった項目が残っています（同じ名前の項目が元の場所にあります）　", work);
      ShowMessage(text, kBoxIconWarning);
    }
  }
  CopyText(outcome, kMaxPath,
           allBack ? u"前回の保存で止まっていた項目を元の場所に戻しました　並び順を確かめて、もう一度保存してください"
                   : u"前回の保存で止まっていた項目を、戻せるものだけ元の場所に戻しました");
  return 1;
}

void ShowNotFound(const char16_t* given) {
  char16_t text[kMaxPath + 32];
  FormatText(text, kMaxPath + 32, u"フォルダ %s が見つかりません　", given);
  ShowMessage(text, kBoxIconWarning);
}
}  // namespace

void ClearEntryTable() {
  entryCount = 0;
  RebuildTree(0, 1);
  ListDeleteAll();
  ShowListCounts();
}

uint32_t LoadWorker(intptr_t) {
  fullSaveAllowed = 0;
  UpdateSaveCompleteItem();
  hasSystemVolumeInformation = hasRecycled = hasRecycler = 0;
  UpdateRemoveFoldersItem();
  abortRequested = 0;
  ClearEntryTable();
  ResetEntryStorage();

  char16_t given[kMaxPath];
  char16_t normalised[kMaxPath];
  CopyText(given, kMaxPath, targetPath);
  NormaliseTargetPath(given, normalised);
  if (fileServices->GetAttributes(given) == kInvalidFileAttributes) {
    ShowNotFound(given);
    return 0;
  }

  ShowStatus(u"ファイル検索中");
  CreateProgressBar();
  ProgressSetRange(progressBar, 0, 100);
  ProgressSetPos(progressBar, 0);
  SetBusy(1);

  int32_t allAdded = ScanTarget(normalised, WorkerProgress(kTakeMessages | kAbortable));
  char16_t recovered[kMaxPath] = u"";
  if (!abortRequested && allAdded && entryCount < kEntryTableSize && OfferToPutBackWorkFolders(recovered)) {
    // What went back is loaded where it now is.
    hasSystemVolumeInformation = hasRecycled = hasRecycler = 0;
    entryCount = 0;
    ResetEntryStorage();
    allAdded = ScanTarget(normalised, WorkerProgress(kTakeMessages | kAbortable));
  }

  if (abortRequested) {
    ClearEntryTable();
    SetBusy(0);
    return 0;
  }
  if (entryCount >= kEntryTableSize || !allAdded) {
    ShowMessage(u"ファイル数が多すぎます　", kBoxIconError);
    ClearEntryTable();
    SetBusy(0);
    return 0;
  }
  SetBusy(0);
  RebuildTree(0, 1);
  if (entryCount > 0 && fileServices->IsDriveRoot(EntryTable[0]->name) &&
      !fileServices->IsSystemDrive(EntryTable[0]->name)) {
    fullSaveAllowed = 1;
    UpdateSaveCompleteItem();
  }
  UpdateRemoveFoldersItem();
  ProgressDestroy(progressBar);
  if (recovered[0] != 0) ShowStatus(recovered);
  return 0;
}
