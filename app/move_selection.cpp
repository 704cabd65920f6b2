#include "app/move_selection.h"

#include <vector>

#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/unsaved_edits.h"
#include "app/widgets.h"
#include "model/app_state.h"
#include "ops/block_moves.h"

namespace {
constexpr uint32_t kBothStates = kRowSelected | kRowFocused;
}  // namespace

void MoveSelection(int32_t up) {
  const int32_t rows = ListRowCount();
  if (ListSelectedCount() == 0) return;
  std::vector<int32_t> heads(rows);
  std::vector<uint8_t> selected(rows);
  for (int32_t row = 0; row < rows; ++row) {
    heads[row] = ListRowParam(row);
    selected[row] = ListRowState(row, kRowSelected) != 0;
  }
  const std::vector<int32_t> moved = MoveSelectedRows(heads, selected, up);
  if (!moved.empty()) {
    RebuildTree(selectedFolder, 0);
    for (int32_t row : moved) ListSetRowState(row, kBothStates, kBothStates);
    ListEnsureVisible(moved.front());
    NoteOrderEdited();
  }
  // The refill counted before the rows were selected again.
  ShowListCounts();
}
