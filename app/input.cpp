/*
 * Translates tree, list and window notifications into selection changes, focus moves, sorts and
 * commands. The tree sets selectedFolder and fills the list from it; list keys go through the
 * command table unless handled here directly. Handlers that would change the list or start work
 * first check that the window is idle.
 */
#include "app/input.h"

#include "app/commands.h"
#include "app/user_workers.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/widgets.h"
#include "app/workers/sort_worker.h"
#include "model/app_state.h"

namespace {
constexpr uint32_t kSelectedAndFocused = kRowSelected | kRowFocused;
}  // namespace

void OnTreeNotify(const TreeNotification& notification) {
  if (notification.code == kTreeSelectionChanged) {
    // The selection is recorded even while busy, with -1 for no item; only filling the list is
    // held back.
    selectedFolder = notification.newItem ? widgetServices->TreeItemParam(notification.newItem) : -1;
    if (!busy) FillList(selectedFolder);
  } else if (notification.code == kTreeKeyDown && notification.key == kKeyTab) {
    widgetServices->FocusList();
  }
}

void OnMainWindowKey(uint32_t key) {
  if (key == kKeyTab) widgetServices->FocusTree();
}

namespace {
void OnListKey(uint32_t key) {
  switch (key) {
    case kKeyBack:
      GoToParentFolder();
      break;
    case kKeyTab:
      widgetServices->FocusTree();
      break;
    case kKeyReturn:
      // Return opens a row only when exactly one is selected, so with several selected it does
      // nothing.
      if (widgetServices->ListSelectedCount() == 1) OpenFolderRow(widgetServices->ListSelectionMark());
      break;
    default:
      // The list's keys of the command table (Alt+Up and Alt+Down).
      if (const int32_t command = ListKeyCommand(key, widgetServices->IsAltDown() != 0)) DispatchCommand(command);
      break;
  }
}
}  // namespace

void OnListNotify(const ListNotification& notification) {
  switch (notification.code) {
    case kListKeyDown:
      // Both tests are needed, because a worker can already be running before it has marked the
      // window busy.
      if (busy || UserWorkerRunning()) return;
      OnListKey(notification.key);
      ShowListCounts();
      break;
    case kListClick:
      ShowListCounts();
      break;
    case kListColumnClick:
      if (busy || UserWorkerRunning()) return;
      // Columns other than these three start no sort, though the focus still moves.
      if (notification.column == 0) StartUserWorker(SortWorker, kSortByName);
      if (notification.column == 1) StartUserWorker(SortWorker, kSortByYear);
      if (notification.column == kTrackColumn) StartUserWorker(SortWorker, kSortByTrack);
      // Passing through the tree makes the list gain the focus anew, even if it already had it.
      widgetServices->FocusTree();
      widgetServices->FocusList();
      break;
    case kListSetFocus:
      if (busy) return;
      // A list that gets the focus with nothing selected has its first row selected, so the keys
      // have a row to act on; an empty list is left alone.
      if (widgetServices->ListRowCount() > 0 && widgetServices->ListSelectedCount() == 0)
        widgetServices->ListSetRowState(0, kSelectedAndFocused, kSelectedAndFocused);
      ShowListCounts();
      break;
    case kListDoubleClick:
      if (busy) return;
      OpenFolderRow(notification.item);
      break;
    default:
      break;
  }
}
