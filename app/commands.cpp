#include "app/commands.h"

#include "app/edit_history.h"
#include "app/workers/load_worker.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/workers/batch_sort_worker.h"
#include "app/workers/sort_worker.h"
#include "app/move_selection.h"
#include "app/workers/save_worker.h"
#include "app/workers/mac_leftovers.h"
#include "app/workers/number_worker.h"
#include "app/workers/system_folders.h"
#include "app/launchers.h"
#include "app/order_files.h"
#include "app/player_limits.h"
#include "app/order_state.h"
#include "app/playlist_dialog.h"
#include "app/sort_options_dialog.h"
#include "app/unsaved_edits.h"
#include "app/user_workers.h"
#include "app/widgets.h"
#include "app/texts.h"

namespace {
void Open() {
  char16_t chosen[kMaxPath];
  if (!BrowseForFolder(chosen, UiText(kTextPickTarget))) return;
  if (!AskBeforeDroppingEdits(kDropByLoading, chosen)) return;
  CopyText(targetPath, kMaxPath, chosen);
  StartUserWorker(LoadWorker, 0);
}

void Save(int32_t mode) {
  if (entryCount <= 0) return;
  if (!ConfirmPlayerLimitsBeforeSave(mode == Copy && selectedFolder > 0 ? selectedFolder : 0)) return;
  StartUserWorker(SaveWorker, mode);
}

// A quick save of a folder reads only that folder again: edits elsewhere
// stay in the table, still unsaved.
void SaveQuick() {
  if (entryCount <= 0) return;
  if (!ConfirmPlayerLimitsBeforeSave()) return;
  StartUserWorker(SaveWorker, Quick);
}

void SaveComplete() {
  if (entryCount <= 0) return;
  if (!ConfirmPlayerLimitsBeforeSave()) return;
  if (!ConfirmSystemFolderRemoval()) return;
  StartUserWorker(SaveWorker, Complete);
}

void Reload() {
  if (entryCount <= 0) return;
  if (!AskBeforeDroppingEdits(kDropByReloading, nullptr)) return;
  CopyText(targetPath, kMaxPath, EntryTable[0]->name);
  StartUserWorker(LoadWorker, 0);
}
}  // namespace

void DispatchCommand(int32_t command) {
  // While a worker runs only Abort acts, also before the worker has greyed the menu.
  if (UserWorkerRunning() && command != kCommandAbort && command != kCommandAbortButton) return;
  switch (command) {
    case kCommandOpen:
      Open();
      break;
    case kCommandSaveQuick:
    case kCommandSaveButton:
      SaveQuick();
      break;
    case kCommandSaveComplete:
      SaveComplete();
      break;
    case kCommandCopy:
      Save(Copy);
      break;
    case kCommandOpenExplorer:
      OpenExplorer();
      break;
    case kCommandRemoveFolders:
      AskAndRemoveSystemFolders();
      break;
    case kCommandRemoveMacLeftovers:
      StartUserWorker(MacLeftoversWorker, 0);
      break;
    case kCommandOpenSystemRestore:
      OpenSystemRestore();
      break;
    case kCommandReload:
    case kCommandReloadButton:
      Reload();
      break;
    case kCommandExit:
      if (AskBeforeDroppingEdits(kDropByClosing, nullptr)) PostQuit();
      break;
    case kCommandMoveUp:
    case kCommandUpButton:
      MoveSelection(1);
      break;
    case kCommandMoveDown:
    case kCommandDownButton:
      MoveSelection(0);
      break;
    case kCommandSortByName:
      StartUserWorker(SortWorker, kSortByName);
      break;
    case kCommandSortByYear:
      StartUserWorker(SortWorker, kSortByYear);
      break;
    case kCommandBatchByName:
      StartUserWorker(BatchSortWorker, kBatchByName);
      break;
    case kCommandBatchByYear:
      StartUserWorker(BatchSortWorker, kBatchByYear);
      break;
    case kCommandBatchBoth:
      StartUserWorker(BatchSortWorker, kBatchBoth);
      break;
    case kCommandSortByTrack:
      StartUserWorker(SortWorker, kSortByTrack);
      break;
    case kCommandSortByTime:
      StartUserWorker(SortWorker, kSortByTime);
      break;
    case kCommandSortRandom:
      StartUserWorker(SortWorker, kSortRandom);
      break;
    case kCommandSortByPlaylist:
      StartUserWorker(SortWorker, kSortByPlaylist);
      break;
    case kCommandBatchByTrack:
      StartUserWorker(BatchSortWorker, kBatchByTrack);
      break;
    case kCommandBatchRandom:
      StartUserWorker(BatchSortWorker, kBatchRandom);
      break;
    case kCommandSortOptions:
      EditSortOptions();
      break;
    case kCommandCheckPlayer:
      ShowPlayerCheck();
      break;
    case kCommandNumberFiles:
      NumberFiles(0);
      break;
    case kCommandRemoveNumbers:
      NumberFiles(1);
      break;
    case kCommandWritePlaylist:
      WritePlaylists();
      break;
    case kCommandExportOrder:
      ExportOrder();
      break;
    case kCommandImportOrder:
      ImportOrder();
      break;
    case kCommandUndo:
      UndoOrderEdit();
      break;
    case kCommandRedo:
      RedoOrderEdit();
      break;
    case kCommandAbort:
    case kCommandAbortButton:
      abortRequested = 1;
      break;
    default:
      break;
  }
}
