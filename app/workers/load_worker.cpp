/*
 * Loads targetPath into the entry table and shows it. The old table, views and menu flags are
 * cleared first, then the folder is scanned and recovery offered, with a second scan if recovery
 * ran. An abort or too many entries leaves the table empty again; otherwise the tree is built and
 * the menu items are brought up to date.
 */
#include "app/workers/load_worker.h"

#include <string>
#include <vector>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/scan.h"
#include "platform/fs.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/menu_state.h"
#include "app/order_state.h"
#include "app/widgets.h"
#include "app/workers/recovery.h"
#include "app/workers/worker_progress.h"
#include "app/texts.h"

namespace {
void ShowNotFound(const char16_t* given) {
  char16_t text[kMaxPath + 32];
  FormatText(text, kMaxPath + 32, UiText(kTextFolderNotFound), given);
  ShowMessage(text, kBoxIconWarning);
}
}  // namespace

void ClearEntryTable() {
  // Zero first, so that RebuildTree only deletes nodes and the counts it shows are those of an
  // empty table.
  entryCount = 0;
  NoteOrderLoaded();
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
  UpdateRemoveMacLeftoversItem();
  // After ClearEntryTable, when the views no longer show entries from this storage.
  ResetEntryStorage();

  char16_t given[kMaxPath];
  char16_t normalised[kMaxPath];
  CopyText(given, kMaxPath, targetPath);
  NormaliseTargetPath(given, normalised);
  if (fileServices->GetAttributes(given) == kInvalidFileAttributes) {
    ShowNotFound(given);
    return 0;
  }

  ShowStatus(UiText(kTextStatusScanning));
  CreateProgressBar();
  ProgressSetRange(progressBar, 0, 100);
  ProgressSetPos(progressBar, 0);
  SetBusy(1);

  int32_t allAdded = ScanTarget(normalised, WorkerProgress(kTakeMessages | kAbortable));
  char16_t recovered[kMaxPath] = u"";
  // Recovery looks for work folders in the entry table, so it is offered only after a complete
  // scan.
  if (!abortRequested && allAdded && entryCount < kEntryTableSize && OfferRecovery(recovered)) {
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
  // A table filled to its last slot counts as too many, even if every entry was added.
  if (entryCount >= kEntryTableSize || !allAdded) {
    ShowMessage(UiText(kTextTooManyFiles), kBoxIconError);
    ClearEntryTable();
    SetBusy(0);
    return 0;
  }
  NoteOrderLoaded();
  SetBusy(0);
  RebuildTree(0, 1);
  if (entryCount > 0 && fileServices->IsDriveRoot(EntryTable[0]->name) &&
      !fileServices->IsSystemDrive(EntryTable[0]->name)) {
    fullSaveAllowed = 1;
    UpdateSaveCompleteItem();
  }
  UpdateRemoveFoldersItem();
  UpdateRemoveMacLeftoversItem();
  ProgressDestroy(progressBar);
  // Last, because RebuildTree writes the counts to the same status part.
  if (recovered[0] != 0) ShowStatus(recovered);
  return 0;
}
