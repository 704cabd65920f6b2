/*
 * Visits the selected folder and the folders below it in table order, where a subtree directly
 * follows its folder. Each visit first selects the folder in the tree, because SortWorker sorts
 * whatever folder is selected, and a sort is waited for before the walk goes on. A folder named
 * "mcd" is passed over with everything in it.
 */
#include "reorder/batch_sort.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "reorder/folder_sort.h"
#include "ui/menu_state.h"
#include "ui/widgets.h"

namespace {
void RunFolderSort(int32_t key) {
  WaitForWorker(StartWorker(SortWorker, key));
  // SortWorker clears busy at the end of a sort, but the batch is still running.
  SetBusy(1);
}

bool IsMcdFolder(int32_t index) {
  return EntryTable[index]->isFolder && CompareTextIgnoreCase(EntryTable[index]->name, u"mcd") == 0;
}

// Whether the entry at index lies outside the start folder's subtree.
bool PastTheSubtree(int32_t index, int32_t start) {
  // With start 5 under parent 2, a later entry with parent 5 or 7 is inside, one with parent 2 or
  // 0 outside.
  return index >= entryCount || EntryTable[index]->parent <= EntryTable[start]->parent;
}

void SortVisitedFolder(int32_t folder, int32_t mode) {
  const int32_t saved = EntryTable[folder]->sortState;
  EntryTable[folder]->sortState = 0;  // every sort of a batch runs ascending

  // Make it the current folder: with busy clear the list follows the tree.
  busy = 0;
  TreeSelect(EntryTable[folder]->treeItem);
  busy = 1;

  if ((mode == kBatchByName || mode == kBatchBoth) && folder != entryCount - 1) {
    if (abortRequested) {
      EntryTable[folder]->sortState = saved;
    } else if (!EntryTable[folder + 1]->isFolder && EntryTable[folder + 1]->parent == folder) {
      RunFolderSort(kSortByName);
    }
  }
  if (mode == kBatchByYear || mode == kBatchBoth) {
    if (abortRequested) {
      EntryTable[folder]->sortState = saved;
    } else {
      RunFolderSort(kSortByYear);
    }
  }
}
}  // namespace

uint32_t BatchSortWorker(intptr_t parameter) {
  const int32_t mode = static_cast<int32_t>(parameter);
  abortRequested = 0;
  const int32_t start = selectedFolder;
  if (start == -1) return 0;
  SetBusy(1);
  int32_t i = start;
  while (!abortRequested) {
    if (IsMcdFolder(i)) {
      i = SubtreeEnd(i);
      if (PastTheSubtree(i, start)) break;
      continue;
    }
    if (EntryTable[i]->isFolder) SortVisitedFolder(i, mode);
    if (PastTheSubtree(i + 1, start)) break;
    // A sort moves only entries behind i, so i and start keep their meaning.
    ++i;
  }
  SetBusy(0);
  TreeSelect(EntryTable[start]->treeItem);
  return 0;
}
