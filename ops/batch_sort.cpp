/*
 * Walks a subtree by table index and sorts each folder before stepping into it. A sort only
 * rearranges slots below the folder's own, so the walk can go on at the next index and meets the
 * children in their new order. The hooks let a caller watch each visit or take over the sorting,
 * and an abort is asked for between the steps.
 */
#include "ops/batch_sort.h"

#include <vector>

#include "model/entry_table.h"
#include "ops/folder_sort.h"
#include "ops/folder_year.h"
#include "ops/sort_options.h"

namespace {
bool IsSkippedFolder(int32_t index) {
  return EntryTable[index]->isFolder && SkippedByBatch(EntryTable[index]->name);
}

// The one key of a batch that sorts every folder the same way; 0 for the
// name and year modes.
int32_t SingleKey(int32_t mode) {
  if (mode == kBatchByTrack) return kSortByTrack;
  if (mode == kBatchRandom) return kSortRandom;
  return 0;
}

// Whether the entry at index lies outside the start folder's subtree.
bool PastTheSubtree(int32_t index, int32_t start) {
  // In pre-order the first entry outside hangs on start's parent or on one higher up, which has a
  // lower index.
  return index >= entryCount || EntryTable[index]->parent <= EntryTable[start]->parent;
}

void SortOne(int32_t folder, int32_t key, const BatchSortHooks& hooks, const Progress& progress) {
  if (hooks.sortFolder != nullptr) {
    hooks.sortFolder(folder, key, hooks.context);
  } else {
    SortFolderInTable(folder, key, progress);
  }
}

void SortVisitedFolder(int32_t folder, int32_t mode, const BatchSortHooks& hooks,
                       const Progress& progress) {
  const int32_t saved = EntryTable[folder]->sortState;
  EntryTable[folder]->sortState = 0;  // every sort of a batch runs ascending
  if (hooks.visitFolder != nullptr) hooks.visitFolder(folder, hooks.context);

  // The last entry of the table has no slot after it to look at, and so no children.
  if ((mode == kBatchByName || mode == kBatchBoth) && folder != entryCount - 1) {
    if (AbortAsked(progress)) {
      EntryTable[folder]->sortState = saved;
    } else if (!EntryTable[folder + 1]->isFolder && EntryTable[folder + 1]->parent == folder) {
      SortOne(folder, kSortByName, hooks, progress);
    }
  }
  const int32_t single = SingleKey(mode);
  // In the both mode this runs after the name sort. Exchanges are made only between neighbours
  // that are out of order, so folders of the same year keep the order they had.
  if (single != 0 || mode == kBatchByYear || mode == kBatchBoth) {
    if (AbortAsked(progress)) {
      EntryTable[folder]->sortState = saved;
    } else {
      SortOne(folder, single != 0 ? single : kSortByYear, hooks, progress);
    }
  }
}
}  // namespace

void SortFolderInTable(int32_t folder, int32_t key, const Progress& progress) {
  // The sort reads the years straight from the records, so they must be filled in first.
  if (key == kSortByYear) LoadChildFolderYears(folder);
  std::vector<int32_t> children = ChildrenOf(folder);
  if (children.size() < 2) return;
  SortChildren(folder, children, key, progress);
}

void BatchSort(int32_t start, int32_t mode, const BatchSortHooks& hooks, const Progress& progress) {
  int32_t i = start;
  while (!AbortAsked(progress)) {
    if (IsSkippedFolder(i)) {
      // Jumps over the whole block. If start itself is skipped, this already lands outside and
      // nothing is sorted.
      i = SubtreeEnd(i);
      if (PastTheSubtree(i, start)) break;
      continue;
    }
    if (EntryTable[i]->isFolder) SortVisitedFolder(i, mode, hooks, progress);
    if (PastTheSubtree(i + 1, start)) break;
    ++i;
  }
}
