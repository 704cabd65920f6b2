#include "app/workers/batch_sort_worker.h"

#include "app/menu_state.h"
#include "app/widgets.h"
#include "app/workers/sort_worker.h"
#include "model/app_state.h"
#include "model/entry_table.h"

namespace {
// Makes the folder the current one: with busy clear the list follows the tree.
void SelectFolder(int32_t folder, void*) {
  busy = 0;
  TreeSelect(EntryTable[folder]->treeItem);
  busy = 1;
}

// The folder sort reads the list that the selection filled.
void RunFolderSort(int32_t, int32_t key, void*) {
  WaitForWorker(StartWorker(SortWorker, key));
  SetBusy(1);
}

int32_t AbortRequested(void*) { return abortRequested.load(); }
}  // namespace

uint32_t BatchSortWorker(intptr_t parameter) {
  const int32_t mode = static_cast<int32_t>(parameter);
  abortRequested = 0;
  const int32_t start = selectedFolder;
  if (start == -1) return 0;
  SetBusy(1);
  BatchSort(start, mode, {SelectFolder, RunFolderSort, nullptr}, {nullptr, nullptr, AbortRequested, nullptr});
  SetBusy(0);
  TreeSelect(EntryTable[start]->treeItem);
  return 0;
}
