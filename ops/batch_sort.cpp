/*
 * Walks a subtree of the entry table and sorts the children of each folder it reaches, either as
 * one batch mode asks or by a list of keys in turn. Both runs share one walk and one sorting step,
 * which uses the caller's hook or else SortFolderInTable. A sort's direction travels in the
 * folder's sortState, so that is set before the sort starts.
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
  // Parents stand before their children, so an entry inside has start or a later index as its
  // parent. With start 5 under parent 2, a parent of 5 or 7 is inside, 2 or 0 outside.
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
  if (hooks.visitFolder != nullptr) hooks.visitFolder(folder, hooks.context);
  const int32_t saved = EntryTable[folder]->sortState;
  EntryTable[folder]->sortState = 0;  // every sort of a batch runs ascending

  // The last entry has nothing after it to read. An empty folder fails the parent test below, as
  // the next entry belongs elsewhere.
  if ((mode == kBatchByName || mode == kBatchBoth) && folder != entryCount - 1) {
    if (AbortAsked(progress)) {
      EntryTable[folder]->sortState = saved;
    } else if (EntryTable[folder + 1]->parent == folder &&
               (!EntryTable[folder + 1]->isFolder || sortOptions.foldersOfFolders)) {
      SortOne(folder, kSortByName, hooks, progress);
    }
  }
  const int32_t single = SingleKey(mode);
  // In kBatchBoth this follows the name sort; SortChildren exchanges only neighbours that are out
  // of order, so folders of one year keep their name order.
  if (single != 0 || mode == kBatchByYear || mode == kBatchBoth) {
    if (AbortAsked(progress)) {
      EntryTable[folder]->sortState = saved;
    } else {
      SortOne(folder, single != 0 ? single : kSortByYear, hooks, progress);
    }
  }
}
}  // namespace

void SortFolderInTable(int32_t folder, int32_t key, const Progress& progress, const SortStart& start) {
  std::vector<int32_t> children = ChildrenOf(folder);
  if (children.size() < 2) return;
  if (key == kSortByYear) LoadChildFolderYears(folder);
  if (start.starting != nullptr)
    start.starting(folder, SortComparisons(static_cast<int32_t>(children.size())), start.context);
  SortChildren(folder, children, key, progress);
}

namespace {
// Pre-order over start's subtree, each folder visited before the walk
// enters it (a visit may reorder the folder's children).
template <typename Visit>
void WalkSubtree(int32_t start, const Progress& progress, Visit visit) {
  int32_t i = start;
  while (!AbortAsked(progress)) {
    if (IsSkippedFolder(i)) {
      // Lands on the entry after the skipped block, which may be another skipped folder, so the
      // loop tests it afresh. A skipped start ends the walk here with nothing visited.
      i = SubtreeEnd(i);
      if (PastTheSubtree(i, start)) break;
      continue;
    }
    // A sort moves entries only below i, so i + 1 is then the first child in the new order.
    if (EntryTable[i]->isFolder) visit(i);
    if (PastTheSubtree(i + 1, start)) break;
    ++i;
  }
}

// The sortState after which a sort by key runs descending.
int32_t AscendingStateOf(int32_t key) {
  switch (key) {
    case kSortByName: return kSortNameAscending;
    case kSortByYear: return kSortYearAscending;
    case kSortByTrack: return kSortTrackAscending;
    case kSortByTime: return kSortTimeAscending;
    default: return 0;
  }
}
}  // namespace

void BatchSort(int32_t start, int32_t mode, const BatchSortHooks& hooks, const Progress& progress) {
  WalkSubtree(start, progress, [&](int32_t folder) { SortVisitedFolder(folder, mode, hooks, progress); });
}

void SortEveryFolder(int32_t start, const std::vector<int32_t>& keys, int32_t descending,
                     const BatchSortHooks& hooks, const Progress& progress) {
  WalkSubtree(start, progress, [&](int32_t folder) {
    if (hooks.visitFolder != nullptr) hooks.visitFolder(folder, hooks.context);
    for (int32_t key : keys) {
      if (AbortAsked(progress)) return;
      // Set anew for each key, as the sort before left its own state. Earlier keys break the ties
      // of later ones: year, then name leaves equal names in year order.
      EntryTable[folder]->sortState = descending ? AscendingStateOf(key) : 0;
      SortOne(folder, key, hooks, progress);
    }
  });
}
