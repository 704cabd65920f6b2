// Where a save puts its work: the picker for a complete save's temporary
// location and for a copy's destination.
#pragma once
#include <cstdint>

// The folder the user picks for mode (Complete or Copy) into folder
// (kMaxPath units); 0 when cancelled.
int32_t PickSaveFolder(int32_t mode, char16_t* folder);
