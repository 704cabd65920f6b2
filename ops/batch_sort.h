// Sorting every folder of a subtree in one run.
#pragma once
#include <cstdint>
#include <vector>

#include "ops/progress.h"

constexpr int32_t kBatchByName = 1;
constexpr int32_t kBatchByYear = 2;
constexpr int32_t kBatchBoth = 3;
constexpr int32_t kBatchByTrack = 4;
constexpr int32_t kBatchRandom = 5;

struct BatchSortHooks {
  // Before anything of a folder changes, its sort state included; may be null.
  void (*visitFolder)(int32_t folder, void* context);
  // One folder's sort by key; null: SortFolderInTable.
  void (*sortFolder)(int32_t folder, int32_t key, void* context);
  void* context;
};

// Visits start's subtree in pre-order, folders that the skip list names
// (by default "mcd", case ignored) left out with everything below them, and
// sorts each folder ascending as the mode asks: by name when its first
// entry is a file of its own; by year, by track number or in random order
// every folder. Stops when aborted.
void BatchSort(int32_t start, int32_t mode, const BatchSortHooks& hooks, const Progress& progress);
// Told of a folder's sort just before it starts, with the number of
// comparisons it makes (SortComparisons).
struct SortStart {
  void (*starting)(int32_t folder, int64_t comparisons, void* context);  // may be null
  void* context;
};

// One folder sorted by key in the table: a folder with fewer than two
// children is left as it is; for a sort by year its child folders' years
// are looked up first.
void SortFolderInTable(int32_t folder, int32_t key, const Progress& progress, const SortStart& start = {});

// Visits start's subtree as BatchSort does (the skip list's folders left
// out with everything below them) and sorts every folder by each key in
// turn, the first ascending, or descending when descending is set (the
// keys with a direction only). Stops when aborted.
void SortEveryFolder(int32_t start, const std::vector<int32_t>& keys, int32_t descending,
                     const BatchSortHooks& hooks, const Progress& progress);
