// Sorting the children of the selected folder by one of the sort keys.
#pragma once
#include <cstdint>

#include "ops/folder_sort.h"

uint32_t SortWorker(intptr_t key);
