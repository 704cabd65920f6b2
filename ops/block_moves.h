// Moving rows of a folder's children one place up or down, each with its
// subtree. A row is a child's block; heads lists the blocks' heads in order.
#pragma once
#include <cstdint>
#include <vector>

// Exchanges two adjacent rows and the entry blocks behind them; heads keeps
// listing the heads in table order.
void ExchangeRows(std::vector<int32_t>& heads, int32_t rowA, int32_t rowB);

// Moves the selected rows one place up (up = 1) or down (0): a contiguous
// run moves as a whole, a run at the edge stays, separate runs move on
// their own. selected follows the rows. Returns the rows the selection
// holds afterwards, ascending; empty when nothing moved.
std::vector<int32_t> MoveSelectedRows(std::vector<int32_t>& heads, std::vector<uint8_t>& selected,
                                      int32_t up);
