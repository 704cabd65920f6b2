/*
 * Puts the result of a sort into a status text, looked up in one table for a single folder and in
 * another for a batch. An abort is answered before the lookup, and a key or mode missing from its
 * table leaves the text empty.
 */
#include "app/workers/sort_outcome.h"

#include "app/texts.h"
#include "ops/batch_sort.h"
#include "ops/sort_keys.h"
#include "platform/text.h"

namespace {
struct KeyTexts {
  int32_t key;
  TextId ascending, descending;
};
// Shuffling and playlist order have no reversed wording, so both of their columns hold the same
// text.
const KeyTexts kFolderTexts[] = {
    {kSortByName, kTextOutcomeSortedByName, kTextOutcomeSortedByNameReversed},
    {kSortByYear, kTextOutcomeSortedByYear, kTextOutcomeSortedByYearReversed},
    {kSortByTrack, kTextOutcomeSortedByTrack, kTextOutcomeSortedByTrackReversed},
    {kSortByTime, kTextOutcomeSortedByTime, kTextOutcomeSortedByTimeReversed},
    {kSortRandom, kTextOutcomeShuffled, kTextOutcomeShuffled},
    {kSortByPlaylist, kTextOutcomeSortedByPlaylist, kTextOutcomeSortedByPlaylist},
};

struct ModeText {
  int32_t mode;
  TextId text;
};
const ModeText kBatchTexts[] = {
    {kBatchByName, kTextOutcomeBatchByName},   {kBatchByYear, kTextOutcomeBatchByYear},
    {kBatchBoth, kTextOutcomeBatchBoth},       {kBatchByTrack, kTextOutcomeBatchByTrack},
    {kBatchRandom, kTextOutcomeBatchShuffled},
};
}  // namespace

void DescribeFolderSort(int32_t key, int32_t sortState, int32_t items, int32_t aborted, char16_t* out) {
  if (aborted) {
    CopyText(out, kMaxPath, UiText(kTextOutcomeSortAborted));
    return;
  }
  for (const KeyTexts& each : kFolderTexts) {
    if (each.key != key) continue;
    FormatText(out, kMaxPath, UiText(IsDescendingState(sortState) ? each.descending : each.ascending), items);
    return;
  }
  out[0] = 0;
}

void DescribeBatchSort(int32_t mode, int32_t folders, int32_t aborted, char16_t* out) {
  // Tested before the zero case: a batch stopped with 0 folders done reads as aborted, not as
  // having had nothing to do.
  if (aborted) {
    FormatText(out, kMaxPath, UiText(kTextOutcomeBatchAborted), folders);
    return;
  }
  if (folders == 0) {
    CopyText(out, kMaxPath, UiText(kTextOutcomeBatchNothing));
    return;
  }
  for (const ModeText& each : kBatchTexts) {
    if (each.mode != mode) continue;
    FormatText(out, kMaxPath, UiText(each.text), folders);
    return;
  }
  out[0] = 0;
}
