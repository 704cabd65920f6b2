#include "app/workers/batch_sort_worker.h"

#include <vector>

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
#include "ops/folder_sort.h"
#include "ops/folder_year.h"
#include "app/texts.h"

namespace {
// The batch sorts every folder in the table and shows the tree once at the
// end, as the per-folder sorts would have left it: rebuilt by the last sort
// that ran, with the folders visited after it revealed.
struct BatchView {
  int32_t lastSorted = -1;
  std::vector<int32_t> visitedSince;  // folders visited after lastSorted
};

void NoteVisit(int32_t folder, void* context) {
  static_cast<BatchView*>(context)->visitedSince.push_back(folder);
}

// One folder's sort with a progress bar of its own, as the folder sort
// shows it; fewer than two children are not sorted at all.
void SortWithBar(int32_t folder, int32_t key, void* context) {
  std::vector<int32_t> children = ChildrenOf(folder);
  if (children.size() < 2) return;
  auto* view = static_cast<BatchView*>(context);
  view->lastSorted = folder;
  view->visitedSince.clear();
  if (key == kSortByYear) LoadChildFolderYears(folder);
  CreateProgressBar();
  ProgressSetRange(progressBar, 0, static_cast<int32_t>(SortComparisons(static_cast<int32_t>(children.size()))));
  ProgressSetPos(progressBar, 0);
  SortChildren(folder, children, key, WorkerProgress(kAbortable));
  ProgressDestroy(progressBar);
}

// Selecting a folder reveals it: its ancestors open.
void Reveal(int32_t folder) {
  std::vector<int32_t> chain;
  for (int32_t up = EntryTable[folder]->parent; up != -1; up = EntryTable[up]->parent) chain.push_back(up);
  for (auto up = chain.rbegin(); up != chain.rend(); ++up) TreeExpand(EntryTable[*up]->treeItem);
}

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
  BatchSort(start, mode, {NoteVisit, SortWithBar, &view}, {nullptr, nullptr, AbortRequested, nullptr});
  if (view.lastSorted >= 0) {
    RebuildTree(view.lastSorted, 0);
    FillList(view.lastSorted);
  }
  for (int32_t folder : view.visitedSince) Reveal(folder);
  if (view.lastSorted < 0) ShowStatus(nullptr);
  NoteOrderEdited();
  SetBusy(0);
  TreeSelect(EntryTable[start]->treeItem);
  return 0;
}
