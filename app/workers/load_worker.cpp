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
#include "app/edit_history.h"
#include "app/menu_state.h"
#include "app/order_state.h"
#include "app/widgets.h"
#include "app/workers/number_recovery.h"
#include "app/workers/recovery.h"
#include "app/workers/save_outcome.h"
#include "app/workers/worker_progress.h"
#include "app/texts.h"

namespace {
void ShowNotFound(const char16_t* given) {
  char16_t text[kMaxPath + 32];
  FormatText(text, kMaxPath + 32, UiText(kTextFolderNotFound), given);
  widgetServices->ShowMessage(text, kBoxIconWarning);
}

// The drive keeps the written order, but the tree shows its driver's
// listing: the disk could not be read in its place.
int32_t ShownInDriverOrder(const char16_t* folder) {
  return fileServices->KeepsWriteOrder(folder) && !fileServices->ListsWriteOrder(folder) ? 1 : 0;
}

void ShowTargetTooLong(const char16_t* given) {
  char16_t text[kMaxPath + 64];
  FormatText(text, kMaxPath + 64, UiText(kTextTargetPathTooLong), given);
  widgetServices->ShowMessage(text, kBoxIconWarning);
}

// Names what the scan could not load, the first of it with its reason.
void ShowLeftOut() {
  const ScanLeftOut& leftOut = LastScanLeftOut();
  if (leftOut.count == 0) return;
  constexpr int kUnits = kMaxPath + 256;
  std::vector<char16_t> text(kUnits);
  FormatText(text.data(), kUnits, UiText(kTextItemsNotLoaded), leftOut.count, leftOut.firstPath,
             ReasonPhrase(leftOut.firstFailure, UiText(kTextReasonNotListed)));
  widgetServices->ShowMessage(text.data(), kBoxIconWarning);
}
}  // namespace

void ReloadSavedFolder(int32_t index) {
  char16_t path[kMaxPath];
  const std::vector<const Entry*> old(EntryTable + index + 1, EntryTable + SubtreeEnd(index));
  RememberTreeState();
  ShowStatus(UiText(kTextStatusScanning));
  if (!BuildEntryPath(index, path) || !ScanFolderAgain(index, path, WorkerProgress(kTakeMessages))) ShowLeftOut();
  // Read again or not, the saved folder's entries are on disk as the table holds them.
  NoteFolderSaved(index, old);
  ClearEditHistory();  // a save ends what can be undone
  UpdateMenuState();
  const int32_t shown = RememberedSelection();
  RebuildTree(shown, 0);
  FillList(shown);  // busy: the tree's selection does not fill it
}

void ClearEntryTable() {
  entryCount = 0;
  NoteOrderLoaded();
  ClearEditHistory();
  RebuildTree(0, 1);
  widgetServices->ListDeleteAll();
  ShowListCounts();
}

uint32_t LoadWorker(intptr_t) {
  fullSaveAllowed = 0;
  hasSystemVolumeInformation = hasRecycled = hasRecycler = 0;
  abortRequested = 0;
  shownInDriverOrder = 0;
  RememberTreeState();  // a load of the same target opens the same folders again
  ClearEntryTable();
  UpdateMenuState();
  ResetEntryStorage();

  char16_t given[kMaxPath];
  char16_t normalised[kMaxPath];
  CopyText(given, kMaxPath, targetPath);
  NormaliseTargetPath(given, normalised);
  if (fileServices->GetAttributes(given) == kInvalidFileAttributes) {
    ShowNotFound(given);
    return 0;
  }
  if (!TargetFitsRoot(normalised)) {
    ShowTargetTooLong(given);
    return 0;
  }

  ShowStatus(UiText(kTextStatusScanning));
  CreateProgressBar();
  widgetServices->ProgressSetRange(progressBar, 0, 100);
  widgetServices->ProgressSetPos(progressBar, 0);
  SetBusy(1);

  int32_t allAdded = ScanTarget(normalised, WorkerProgress(kTakeMessages | kAbortable));
  char16_t recovered[kMaxPath] = u"";
  if (!abortRequested && allAdded && (OfferRecovery(recovered) | OfferNumberingRecovery(recovered))) {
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
  if (!allAdded) {
    widgetServices->ShowMessage(UiText(kTextTooManyFiles), kBoxIconError);
    ClearEntryTable();
    SetBusy(0);
    return 0;
  }
  NoteOrderLoaded();
  shownInDriverOrder = ShownInDriverOrder(normalised);
  SetBusy(0);
  RebuildTree(RememberedSelection(), 1);
  if (entryCount > 0 && fileServices->IsDriveRoot(EntryTable[0]->name) &&
      !fileServices->IsSystemDrive(EntryTable[0]->name))
    fullSaveAllowed = 1;
  UpdateMenuState();
  widgetServices->ProgressDestroy(progressBar);
  if (recovered[0] != 0) ShowStatus(recovered);
  ShowLeftOut();
  return 0;
}
