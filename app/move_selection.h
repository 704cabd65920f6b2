// Moving the selected list rows one place up or down, with their subtrees.
#pragma once
#include <cstdint>

void MoveSelection(int32_t up);  // 1 up, 0 down
