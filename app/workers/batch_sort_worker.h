// Sorting every folder of the selected folder's subtree in one run.
#pragma once
#include <cstdint>

#include "ops/batch_sort.h"

uint32_t BatchSortWorker(intptr_t mode);
