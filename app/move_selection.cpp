#include "app/move_selection.h"

#include <vector>

#include "app/menu_state.h"
#include "app/edit_history.h"
#include "app/order_state.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/widgets.h"
#include "model/app_state.h"
#include "ops/block_moves.h"

namespace {
constexpr uint32_t kBothStates = kRowSelected | kRowFocused;

struct ListedRows {
  std::vector<int32_t> heads;
  std::vector<uint8_t> selected;
};

ListedRows ReadRows() {
  const int32_t rows = widgetServices->ListRowCount();
  ListedRows listed{std::vector<int32_t>(rows), std::vector<uint8_t>(rows)};
  for (int32_t row = 0; row < rows; ++row) {
    listed.heads[row] = widgetServices->ListRowParam(row);
    listed.selected[row] = widgetServices->ListRowState(row, kRowSelected) != 0;
  }
  return listed;
}

// Before the moves: the folder's order kept for an undo.
ListedRows BeginMoves() {
  ListedRows listed = ReadRows();
  BeginOrderEdit();
  NoteFolderBeforeEdit(selectedFolder, &listed.heads);
  return listed;
}

// After the moves: the edit kept, tree and list shown again, the moved rows selected.
void ShowMoved(const std::vector<int32_t>& moved, const std::vector<int32_t>& heads) {
  std::vector<int32_t> picked;
  for (int32_t row : moved) picked.push_back(heads[row]);
  EndOrderEdit(selectedFolder, picked, &heads);
  UpdateMenuState();
  if (!moved.empty()) {
    RebuildTree(selectedFolder, 0);
    for (int32_t row : moved) widgetServices->ListSetRowState(row, kBothStates, kBothStates);
    widgetServices->ListEnsureVisible(moved.front());
    NoteOrderEdited();
  }
  // The refill counted before the rows were selected again.
  ShowListCounts();
}
}  // namespace

void MoveSelection(int32_t up) {
  if (widgetServices->ListSelectedCount() == 0) return;
  ListedRows listed = BeginMoves();
  const std::vector<int32_t> moved = MoveSelectedRows(listed.heads, listed.selected, up);
  ShowMoved(moved, listed.heads);
}

void MoveSelectionTo(int32_t row) {
  if (widgetServices->ListSelectedCount() == 0) return;
  ListedRows listed = BeginMoves();
  const int32_t rows = static_cast<int32_t>(listed.heads.size());
  int32_t first = -1, last = -1;
  for (int32_t each = 0; each < rows; ++each) {
    if (!listed.selected[each]) continue;
    if (first < 0) first = each;
    last = each;
  }
  // Up while the first selected row stands below the place, down while the
  // last stands above it; a place inside the selection moves nothing.
  const int32_t up = row <= first ? 1 : 0;
  int32_t steps = up ? first - row : row - last - 1;
  std::vector<int32_t> moved;
  for (; steps > 0; --steps) {
    std::vector<int32_t> step = MoveSelectedRows(listed.heads, listed.selected, up);
    if (step.empty()) break;
    moved = std::move(step);
  }
  ShowMoved(moved, listed.heads);
}
