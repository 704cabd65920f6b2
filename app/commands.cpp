#include "app/commands.h"

#include "app/menu_state.h"
#include "app/command_table.h"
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
// The rows' functions, each called with its row's MODE.
void OpenTarget(int32_t) {
  char16_t chosen[kMaxPath];
  if (!widgetServices->BrowseForFolder(chosen, UiText(kTextPickTarget))) return;
  if (!AskBeforeDroppingEdits(kDropByLoading, chosen)) return;
  CopyText(targetPath, kMaxPath, chosen);
  StartUserWorker(LoadWorker, 0);
}

void SaveCopy(int32_t) {
  if (entryCount <= 0) return;
  if (!ConfirmPlayerLimitsBeforeSave(selectedFolder > 0 ? selectedFolder : 0)) return;
  StartUserWorker(SaveWorker, Copy);
}

// A quick save of a folder reads only that folder again: edits elsewhere
// stay in the table, still unsaved.
void SaveQuick(int32_t) {
  if (entryCount <= 0) return;
  if (!ConfirmPlayerLimitsBeforeSave()) return;
  StartUserWorker(SaveWorker, Quick);
}

void SaveComplete(int32_t) {
  if (entryCount <= 0) return;
  if (!ConfirmPlayerLimitsBeforeSave()) return;
  if (!ConfirmSystemFolderRemoval()) return;
  StartUserWorker(SaveWorker, Complete);
}

void Reload(int32_t) {
  if (entryCount <= 0) return;
  if (!AskBeforeDroppingEdits(kDropByReloading, nullptr)) return;
  CopyText(targetPath, kMaxPath, EntryTable[0]->name);
  StartUserWorker(LoadWorker, 0);
}

void Exit(int32_t) {
  if (AskBeforeDroppingEdits(kDropByClosing, nullptr)) widgetServices->PostQuit();
}

void Move(int32_t up) { MoveSelection(up); }
void Sort(int32_t key) { StartUserWorker(SortWorker, key); }
void BatchSort(int32_t mode) { StartUserWorker(BatchSortWorker, mode); }
void ShowFileManager(int32_t) { OpenExplorer(); }
void RemoveFolders(int32_t) { AskAndRemoveSystemFolders(); }
void RemoveMacFiles(int32_t) { StartUserWorker(MacLeftoversWorker, 0); }
void SystemRestore(int32_t) { OpenSystemRestore(); }
void SortOptions(int32_t) { EditSortOptions(); }
void CheckPlayer(int32_t) { ShowPlayerCheck(); }
void Number(int32_t remove) { NumberFiles(remove); }
void WritePlaylistFile(int32_t) { WritePlaylists(); }
void ExportOrderFile(int32_t) { ExportOrder(); }
void ImportOrderFile(int32_t) { ImportOrder(); }
void Abort(int32_t) { abortRequested = 1; }
void Nothing(int32_t) {}
void UndoEdit(int32_t) {
  UndoOrderEdit();
  UpdateMenuState();
}
void RedoEdit(int32_t) {
  RedoOrderEdit();
  UpdateMenuState();
}

// Whether a command is carried out while a user's worker runs.
enum CommandActs : int32_t { kIdleOnly, kAlsoWhileBusy };

// What each row does: whether it acts while busy, its function and the
// mode it is called with.
struct CommandAction {
  int32_t id;
  CommandActs acts;
  void (*run)(int32_t mode);
  int32_t mode;
};

const CommandAction kCommandActions[] = {
#define COMMAND(id, name, text, key, enabled, acts, run, mode, menu, place) {id, acts, run, mode},
#include "app/command_rows.inc"
#undef COMMAND
};

const CommandAction* FindAction(int32_t id) {
  for (const CommandAction& action : kCommandActions)
    if (action.id == id) return &action;
  return nullptr;
}
}  // namespace

void DispatchCommand(int32_t command) {
  const CommandAction* action = FindAction(command);
  if (action == nullptr) return;
  // While a worker runs only Abort acts, also before the worker has greyed the menu.
  if (UserWorkerRunning() && action->acts != kAlsoWhileBusy) return;
  action->run(action->mode);
}
