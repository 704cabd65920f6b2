// Writing the table's order to disk: quick save, complete save, copy.
#pragma once
#include <cstdint>

enum SaveMode : int32_t { Quick = 0, Complete = 1, Copy = 2 };

uint32_t SaveWorker(intptr_t mode);
