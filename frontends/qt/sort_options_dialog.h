// The sort-options dialog: numbers, placement, prefixes, names skipped,
// folders of folders, the player and its limits, the times kept in order.
#pragma once
#include <QWidget>

struct SortOptionsForm;

namespace qelvo_qt {

// The dialog on form; true (OK) with the user's values in it.
bool RunSortOptionsDialog(QWidget* parent, SortOptionsForm* form);

}  // namespace qelvo_qt
