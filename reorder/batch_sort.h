// Sorting every folder of the selected folder's subtree in one run.
#pragma once
#include <cstdint>

constexpr int32_t kBatchByName = 1;
constexpr int32_t kBatchByYear = 2;
constexpr int32_t kBatchBoth = 3;

uint32_t BatchSortWorker(intptr_t mode);
