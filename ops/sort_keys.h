// The sort kinds, one row each: the key a folder sort takes, the sortState
// values it leaves in the folder, its plan (or none: compared by name or
// year), and the batch mode that sorts every folder by it. To add a sort: a
// key, a row, its plan in ops/sort_plans.cpp, and its commands.
#pragma once
#include <cstdint>

#include "ops/sort_plans.h"

constexpr int32_t kSortByName = 1;
constexpr int32_t kSortByYear = 2;
constexpr int32_t kSortByTrack = 3;
constexpr int32_t kSortByTime = 4;
constexpr int32_t kSortRandom = 5;
constexpr int32_t kSortByPlaylist = 6;

// Batch modes: every folder by one kind, or by name and then by year.
constexpr int32_t kBatchByName = 1;
constexpr int32_t kBatchByYear = 2;
constexpr int32_t kBatchBoth = 3;
constexpr int32_t kBatchByTrack = 4;
constexpr int32_t kBatchRandom = 5;

struct SortKind {
  int32_t key;
  int32_t ascending;   // the folder's sortState after a sort of this kind (0: never sorted)
  int32_t descending;  // after the same sort again, which reverses; the same for a kind without direction
  SortPlan plan;       // null: the children are compared, by name or by year
  int32_t batchMode;   // 0: no batch sort of this kind alone
};

constexpr SortKind kSortKinds[] = {
    // key           ascending descending plan          batch
    {kSortByName,     4,        5,         nullptr,      kBatchByName},
    {kSortByYear,     6,        7,         nullptr,      kBatchByYear},
    {kSortByTrack,    8,        9,         TrackPlan,    kBatchByTrack},
    {kSortByTime,     10,       11,        TimePlan,     0},
    {kSortRandom,     12,       12,        RandomPlan,   kBatchRandom},
    {kSortByPlaylist, 13,       13,        PlaylistPlan, 0},
};

// The row of a key; null for a number that is no key.
constexpr const SortKind* FindSortKind(int32_t key) {
  for (const SortKind& kind : kSortKinds)
    if (kind.key == key) return &kind;
  return nullptr;
}

// The kind a batch mode sorts every folder by; null for kBatchBoth.
constexpr const SortKind* BatchSortKind(int32_t mode) {
  for (const SortKind& kind : kSortKinds)
    if (kind.batchMode == mode) return &kind;
  return nullptr;
}

// Whether a sort of this kind again reverses it.
constexpr bool HasDirection(const SortKind& kind) { return kind.descending != kind.ascending; }

// Whether a folder's sortState is a reversed sort's.
constexpr bool IsDescendingState(int32_t sortState) {
  for (const SortKind& kind : kSortKinds)
    if (HasDirection(kind) && kind.descending == sortState) return true;
  return false;
}

// Each sortState value is one kind's: a folder's last sort is never taken
// for another kind's, and 0 stays "never sorted".
static_assert([] {
  for (const SortKind& a : kSortKinds) {
    if (a.ascending <= 0 || a.descending <= 0) return false;
    for (const SortKind& b : kSortKinds)
      if (&a != &b && (a.key == b.key || a.ascending == b.ascending || a.ascending == b.descending ||
                       a.descending == b.descending))
        return false;
  }
  return true;
}());
