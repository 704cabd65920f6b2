/*
 * Moves selected rows by exchanging neighbouring blocks in the entry table, keeping three things
 * in step: the table, the list of heads and the selection flags. Each row moves by one place at
 * most.
 */
#include "ops/block_moves.h"

#include <algorithm>

#include "model/block_exchange.h"

namespace {
// Moves one row to its neighbour's place; returns the row's new number.
int32_t MoveRow(std::vector<int32_t>& heads, std::vector<uint8_t>& selected, int32_t row,
                int32_t neighbour) {
  ExchangeRows(heads, row, neighbour);
  selected[row] = 0;
  selected[neighbour] = 1;
  return neighbour;
}
}  // namespace

void ExchangeRows(std::vector<int32_t>& heads, int32_t rowA, int32_t rowB) {
  const int32_t lo = std::min(rowA, rowB);
  const int32_t hi = std::max(rowA, rowB);
  // SwapBlocks needs the lower block first and writes the new head into heads[hi]; heads[lo] stays
  // valid. Heads 5 and 8 with two records in the second block become 5 and 7.
  SwapBlocks(heads[lo], heads[hi]);
}

std::vector<int32_t> MoveSelectedRows(std::vector<int32_t>& heads, std::vector<uint8_t>& selected,
                                      int32_t up) {
  const int32_t rows = static_cast<int32_t>(heads.size());
  std::vector<int32_t> picked;
  for (int32_t row = 0; row < rows; ++row)
    if (selected[row]) picked.push_back(row);

  bool changed = false;
  if (up) {
    // Going from the top, each move clears the flag that would block the next row: 1 and 2 become
    // 0 and 1. With 0 and 1 selected, both stay.
    for (int32_t& row : picked) {
      if (row == 0 || selected[row - 1]) continue;
      row = MoveRow(heads, selected, row, row - 1);
      changed = true;
    }
  } else {
    for (auto row = picked.rbegin(); row != picked.rend(); ++row) {
      if (*row == rows - 1 || selected[*row + 1]) continue;
      *row = MoveRow(heads, selected, *row, *row + 1);
      changed = true;
    }
  }
  if (!changed) return {};
  std::sort(picked.begin(), picked.end());
  return picked;
}
