/*
 * Turns a command id into an action; several ids may share one, and an unknown id does nothing.
 * Loading, saving and sorting go to StartDetachedWorker with a worker function and one number,
 * while the other actions are called directly. The folder to load is not passed as an argument: it
 * is written to the shared targetPath before the load worker starts.
 */
#include "ui/commands.h"

#include "load/load_worker.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "reorder/batch_sort.h"
#include "reorder/folder_sort.h"
#include "reorder/move_selection.h"
#include "save/order_writer.h"
#include "save/system_folders.h"
#include "ui/launchers.h"
#include "ui/widgets.h"

namespace {
void Open() {
  char16_t chosen[kMaxPath];
  // When no folder is chosen, targetPath keeps its value and no load starts.
  if (!BrowseForFolder(chosen, u"編集対象のドライブまたはフォルダを選択してください")) return;
  CopyText(targetPath, kMaxPath, chosen);
  StartDetachedWorker(LoadWorker, 0);
}

void Save(int32_t mode) {
  if (entryCount <= 0) return;
  StartDetachedWorker(SaveWorker, mode);
}

void SaveComplete() {
  if (entryCount <= 0) return;
  // Asked before the worker starts, so after a refusal no save has begun.
  if (!ConfirmSystemFolderRemoval()) return;
  StartDetachedWorker(SaveWorker, Complete);
}

void Reload() {
  if (entryCount <= 0) return;
  // Entry 0's name serves as the path to load. The count check must come first, as an empty table
  // has no entry 0.
  CopyText(targetPath, kMaxPath, EntryTable[0]->name);
  StartDetachedWorker(LoadWorker, 0);
}
}  // namespace

void DispatchCommand(int32_t command) {
  switch (command) {
    case kCommandOpen:
      Open();
      break;
    case kCommandSaveQuick:
    case kCommandSaveButton:
      Save(Quick);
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
      RemoveSystemFolders();
      break;
    case kCommandOpenSystemRestore:
      OpenSystemRestore();
      break;
    case kCommandReload:
    case kCommandReloadButton:
      Reload();
      break;
    case kCommandExit:
      PostQuit();
      break;
    case kCommandMoveUp:
    case kCommandUpButton:
      // 1 means up and 0 means down, as for the list's Alt+arrow keys.
      MoveSelection(1);
      break;
    case kCommandMoveDown:
    case kCommandDownButton:
      MoveSelection(0);
      break;
    case kCommandSortByName:
      StartDetachedWorker(SortWorker, kSortByName);
      break;
    case kCommandSortByYear:
      StartDetachedWorker(SortWorker, kSortByYear);
      break;
    case kCommandBatchByName:
      StartDetachedWorker(BatchSortWorker, kBatchByName);
      break;
    case kCommandBatchByYear:
      StartDetachedWorker(BatchSortWorker, kBatchByYear);
      break;
    case kCommandBatchBoth:
      StartDetachedWorker(BatchSortWorker, kBatchBoth);
      break;
    case kCommandAbort:
    case kCommandAbortButton:
      // Only raises a shared flag; no thread is stopped here.
      abortRequested = 1;
      break;
    default:
      break;
  }
}
