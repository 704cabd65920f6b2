// Moving the selected list rows one place up or down, with their subtrees.
#pragma once
#include <cstdint>

void MoveSelection(int32_t up);  // 1 up, 0 down

// Moves the selected rows, as that many moves up or down would, until the
// first of them stands at row (when row is above them) or the last just
// before row (when below; the row count for the end). A drop in the list.
void MoveSelectionTo(int32_t row);
