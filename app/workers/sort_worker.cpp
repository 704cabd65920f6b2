#include "app/workers/sort_worker.h"

#include "app/workers/sort_outcome.h"

#include <vector>

#include "app/edit_history.h"
#include "app/menu_state.h"
#include "app/order_state.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/worker_progress.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/texts.h"
#include "ops/folder_year.h"
#include "ops/playlist_order.h"

namespace {
// A sort by playlist needs one that can be read; the user is told otherwise.
bool PlaylistAvailable(const std::vector<int32_t>& children) {
  const int32_t playlist = FirstPlaylist(children);
  if (playlist < 0) {
    widgetServices->ShowMessage(UiText(kTextNoPlaylist), kBoxIconWarning);
    return false;
  }
  if (!PlaylistReadable(playlist)) {
    char16_t text[kMaxPath + 64];
    FormatText(text, kMaxPath + 64, UiText(kTextPlaylistUnreadable), EntryTable[playlist]->name);
    widgetServices->ShowMessage(text, kBoxIconWarning);
    return false;
  }
  return true;
}
}  // namespace

uint32_t SortWorker(intptr_t parameter) {
  const int32_t key = FindSortKind(static_cast<int32_t>(parameter)) != nullptr ? static_cast<int32_t>(parameter)
                                                                              : kSortByYear;
  // The children the list shows: the selected folder's, from the table.
  const int32_t folder = selectedFolder;
  if (folder < 0 || folder >= entryCount) return 0;
  std::vector<int32_t> children = ChildrenOf(folder);
  const int32_t rows = static_cast<int32_t>(children.size());
  if (rows < 2) return 0;
  if (key == kSortByPlaylist && !PlaylistAvailable(children)) return 0;

  abortRequested = 0;
  SetBusy(1);
  ShowStatus(UiText(kTextStatusSorting));
  // The years the list has not shown yet, before the step keeps the records.
  if (key == kSortByYear) LoadChildFolderYears(folder);
  ShowSortProgressBar(SortComparisons(rows));

  BeginOrderEdit();
  NoteFolderBeforeEdit(folder, &children);
  SortChildren(folder, children, key, WorkerProgress(kAbortable));
  EndOrderEdit(folder, {}, &children);  // the sort keeps children listing the heads

  const int32_t aborted = abortRequested.load();
  RebuildTree(folder, 0);
  FillList(folder);
  NoteOrderEdited();
  char16_t outcome[kMaxPath];
  DescribeFolderSort(key, EntryTable[folder]->sortState, rows, aborted, outcome);
  ShowStatus(outcome);
  SetBusy(0);
  widgetServices->TreeSelect(EntryTable[folder]->treeItem);
  return 0;
}
