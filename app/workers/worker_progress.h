// The progress a worker hands to an operation: the current progress bar
// stepped, and as asked, the worker's own message queue looked at before
// each step and the Abort commands' flag.
#pragma once
#include <cstdint>

#include "ops/progress.h"

constexpr int32_t kTakeMessages = 1;
constexpr int32_t kAbortable = 2;

Progress WorkerProgress(int32_t flags);

// Shows a new progress bar for a sort that makes that many comparisons
// (SortComparisons), at its start.
void ShowSortProgressBar(int64_t comparisons);
