// Writing the table's order to disk: quick save, complete save, copy.
#pragma once
#include <cstdint>

#include "ops/save_passes.h"

uint32_t SaveWorker(intptr_t mode);
