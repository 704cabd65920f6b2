#include "app/workers/batch_sort_worker.h"

#include <vector>

#include "app/edit_history.h"
#include "app/menu_state.h"
#include "app/order_state.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/sort_outcome.h"
#include "app/workers/worker_progress.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/batch_sort.h"
#include "app/texts.h"

namespace {
// The batch sorts every folder in the table and shows the tree once at the
// end, when a sort ran.
struct BatchView {
  int32_t lastSorted = -1;
  int32_t sortedFolders = 0;  // a folder sorted by two keys counts once
  bool barShown = false;      // by the folder sort running now
};

// One folder's sort with a progress bar of its own, as the folder sort
// shows it; the bar goes when the sort is done.
void ShowBar(int32_t folder, int64_t comparisons, void* context) {
  auto* view = static_cast<BatchView*>(context);
  if (folder != view->lastSorted) ++view->sortedFolders;
  view->lastSorted = folder;
  view->barShown = true;
  ShowSortProgressBar(comparisons);
}

void SortWithBar(int32_t folder, int32_t key, void* context) {
  NoteFolderBeforeEdit(folder);  // its order, for an undo
  auto* view = static_cast<BatchView*>(context);
  view->barShown = false;
  SortFolderInTable(folder, key, WorkerProgress(kAbortable), {ShowBar, view});
  if (view->barShown) widgetServices->ProgressDestroy(progressBar);
}

// Each folder's sort state kept, before the batch changes it, for an undo.
void NoteFolder(int32_t folder, void*) { NoteSortStateBeforeEdit(folder); }

int32_t AbortRequested(void*) { return abortRequested.load(); }
}  // namespace

uint32_t BatchSortWorker(intptr_t parameter) {
  const int32_t mode = static_cast<int32_t>(parameter);
  abortRequested = 0;
  const int32_t start = selectedFolder;
  if (start == -1) return 0;
  SetBusy(1);
  ShowStatus(UiText(kTextStatusSorting));
  BatchView view;
  BeginOrderEdit();
  BatchSort(start, mode, {NoteFolder, SortWithBar, &view}, {nullptr, nullptr, AbortRequested, nullptr});
  EndOrderEdit(start);
  // The tree as the user left it: the same folders open, the same one selected.
  if (view.lastSorted >= 0) {
    RebuildTree(start, 0);
    FillList(start);
  }
  NoteOrderEdited();
  char16_t outcome[kMaxPath];
  DescribeBatchSort(mode, view.sortedFolders, abortRequested.load(), outcome);
  ShowStatus(outcome);
  SetBusy(0);
  widgetServices->TreeSelect(EntryTable[start]->treeItem);
  return 0;
}
