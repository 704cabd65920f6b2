// What a progress bar holds, with the Win32 progress control's rules: a
// position is kept inside the range, and a step that takes it past either
// end wraps it around the range as PBM_STEPIT does.
#pragma once
#include <cstdint>

struct ProgressModel {
  int32_t minimum = 0;  // the control's defaults
  int32_t maximum = 100;
  int32_t position = 0;
  int32_t step = 10;
};

// PBM_SETRANGE32: the position is moved inside the new range.
void SetRange(ProgressModel& bar, int32_t minimum, int32_t maximum);
// PBM_SETPOS: kept inside the range.
void SetPos(ProgressModel& bar, int32_t position);
// count times PBM_STEPIT.
void Step(ProgressModel& bar, int64_t count = 1);
// The filled part of a bar width pixels wide (at least one, so that a bar
// not yet laid out still shows that it is full).
int64_t ShownPart(const ProgressModel& bar, int32_t width);
