// Times in play order, for players that play a folder by date: after a
// save, each audio file's modification time ascends in play order.
#pragma once
#include <cstdint>

#include "platform/fs.h"

// The save option "set file times in play order"; 0 (off) by default.
extern int32_t timesInOrder;
void LoadTimesOption();
int32_t SaveTimesOption();  // 1 when stored

constexpr int64_t kPlayOrderTimeStep = 2'000'000'000;  // FAT's resolution, in nanoseconds

// The audio files among entries root..end - 1 (table order, which is the
// play order) get the earliest modification time any of them had, taken
// down to a whole step, plus one step for each file before them. 1 when
// every time was set; 0 with the first failing path and its reason, the
// files after it left as they were.
int32_t SetTimesInPlayOrder(int32_t root, int32_t end, char16_t* failedPath, FsFailure* failure);
