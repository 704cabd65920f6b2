// Writing the table's order to disk: quick save, complete save, copy.
#pragma once
#include <cstdint>

#include "ops/save_passes.h"

// With Quick: the whole table (the root's subtree), whichever folder is selected.
constexpr intptr_t kSaveWholeTable = 0x100;

uint32_t SaveWorker(intptr_t mode);
