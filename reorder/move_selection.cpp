/*
 * Moves the selected list rows one place up or down, and their entries in the table with them.
 * MoveSelection collects the selected rows, moves each that has a free neighbour through
 * ExchangeRows, then rebuilds the tree once and marks the rows again at their new numbers.
 */
#include "reorder/move_selection.h"

#include <algorithm>
#include <vector>

#include "model/app_state.h"
#include "model/block_exchange.h"
#include "ui/folder_tree.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kBothStates = kRowSelected | kRowFocused;

bool IsSelected(int32_t row) { return ListRowState(row, kRowSelected) != 0; }

// Moves one row to its neighbour's place; returns the row's new number.
int32_t MoveRow(int32_t row, int32_t neighbour) {
  ExchangeRows(row, neighbour);
  ListSetRowState(row, 0, kBothStates);
  ListSetRowState(neighbour, kBothStates, kBothStates);
  return neighbour;
}
}  // namespace

void ExchangeRows(int32_t rowA, int32_t rowB) {
  const int32_t lo = std::min(rowA, rowB);
  const int32_t hi = std::max(rowA, rowB);
  const int32_t first = ListRowParam(lo);
  int32_t second = ListRowParam(hi);
  // The block nearer the front goes first. Its start index survives the exchange, so only the row
  // at hi needs a new one.
  SwapBlocks(first, second);
  ListSetRowParam(hi, second);
}

void MoveSelection(int32_t up) {
  const int32_t rows = ListRowCount();
  const int32_t selected = ListSelectedCount();
  if (selected == 0) return;
  std::vector<int32_t> picked;
  for (int32_t row = 0; row < rows && static_cast<int32_t>(picked.size()) < selected; ++row)
    if (IsSelected(row)) picked.push_back(row);

  bool changed = false;
  if (up) {
    for (int32_t& row : picked) {
      // A row held at the edge also holds the selected rows touching it: of 0, 1 and 3, only 3
      // moves, to 2.
      if (row == 0 || IsSelected(row - 1)) continue;
      row = MoveRow(row, row - 1);
      changed = true;
    }
  } else {
    // Bottom row first: with 1 and 2 selected, 2 must leave before 1 finds its neighbour free.
    for (auto row = picked.rbegin(); row != picked.rend(); ++row) {
      if (*row == rows - 1 || IsSelected(*row + 1)) continue;
      *row = MoveRow(*row, *row + 1);
      changed = true;
    }
  }
  if (!changed) return;
  RebuildTree(selectedFolder, 0);
  std::sort(picked.begin(), picked.end());
  for (int32_t row : picked) ListSetRowState(row, kBothStates, kBothStates);
  ListEnsureVisible(picked.front());
}
