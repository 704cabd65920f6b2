// Sorting every folder of a subtree in one run.
#pragma once
#include <cstdint>

#include "ops/progress.h"

constexpr int32_t kBatchByName = 1;
constexpr int32_t kBatchByYear = 2;
constexpr int32_t kBatchBoth = 3;
constexpr int32_t kBatchByTrack = 4;
constexpr int32_t kBatchRandom = 5;

struct BatchSortHooks {
  // Before a folder's sorts; may be null.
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
// One folder sorted by key in the table, its child folders' years looked up first.
void SortFolderInTable(int32_t folder, int32_t key, const Progress& progress);
