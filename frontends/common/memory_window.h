// A window kept in memory: the tree, list, status bar, progress bars and
// menu of a front end without a screen (qelvo-script, qelvo-sort). Its
// widget functions run in place on whichever thread calls, one call at a
// time: every access holds uiMutex. Message boxes, the pickers and started
// processes are each front end's own.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_table.h"
#include "app/widgets.h"
#include "frontends/common/progress_model.h"
#include "frontends/common/tree_handles.h"
#include "frontends/common/worker_registry.h"

struct MemoryTreeNode {
  std::u16string text;
  int32_t param;
  int32_t parent;  // index into nodes, -1 at the top level
  std::vector<int32_t> children;
  bool expanded;
  int32_t number;  // the player's number of the folder (TreeSetNumber)
  bool edited;     // its order has unsaved edits (TreeSetEdited)
};

struct MemoryListRow {
  std::u16string text[3];  // name, year, "#": a memory list has no track column
  int32_t param;
  uint32_t state;
  int32_t look = kRowLookPlain;
};

struct MemoryRectangle {
  int32_t x, y, width, height;
};

struct MemoryProgressBar : ProgressModel {
  ProgressBar id;
  std::thread::id owner;
  MemoryRectangle place;
};

enum class MemoryFocus { None, Tree, List };

struct MemoryWindow {
  // Tree: the nodes since the last TreeDeleteAll, in the order of their
  // handles. Handles are never reused, so a stale one finds nothing.
  std::vector<MemoryTreeNode> nodes;
  TreeHandles treeHandles;
  int32_t selectedNode = -1;
  std::vector<int32_t> topNodes;
  // List.
  std::vector<MemoryListRow> rows;
  int32_t selectionMark = -1;
  int32_t columnWidth[3] = {50, 50, 50};
  std::u16string title = u"Qelvo";
  // Status bar.
  std::u16string statusText[2];
  std::vector<int32_t> statusEdges;
  // Geometry.
  int32_t clientWidth = 0, clientHeight = 0;
  MemoryRectangle tree{0, 0, 100, 100}, list{0, 0, 100, 100}, status{0, 0, 0, 0};
  std::vector<MemoryProgressBar> bars;
  ProgressBar lastBarId = 0;
  // Menu: commands 100 to the last.
  bool menuEnabled[kLastCommand - kFirstCommand + 1];
  MemoryFocus focus = MemoryFocus::None;
  bool altDown = false;
  // Posted messages, carried out by the front end's loop.
  int32_t postedLoads = 0;
  bool quitPosted = false;
};

extern std::recursive_mutex uiMutex;
extern MemoryWindow window;

constexpr int32_t kMemoryStatusBarHeight = 22;
constexpr int32_t kMemoryCharWidth = 6;         // a narrow character in the status bar
constexpr int32_t kMemoryStatusTextMargin = 12;  // a part's borders and padding
constexpr int32_t kMemoryEdgeHeight = 2;
constexpr int32_t kMemoryRowHeight = 16;  // a list row

// The widgets of this window, every one but ShowMessage, BrowseForFolder,
// ShowSortOptionsDialog, ShowPlaylistDialog, BrowseForSaveFile,
// BrowseForOpenFile and StartProcess (null), which the front end fills in.
WidgetServices MemoryWidgetServices();
// The workers' hooks that go with the window kept in memory.
extern const WorkerHooks memoryWorkerHooks;

// The progress bars of the window, for MemoryWidgetServices.
ProgressBar MemoryProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height);
void MemoryProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height);
void MemoryProgressSetStep(ProgressBar bar, int32_t step);
void MemoryProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum);
void MemoryProgressSetPos(ProgressBar bar, int32_t position);
void MemoryProgressStep(ProgressBar bar);
void MemoryProgressDestroy(ProgressBar bar);

// A fresh window, every command enabled; the handles of the earlier one stay stale.
void ResetMemoryWindow();
TreeItem MemoryTreeItem(int32_t node);

// A sort steps its bar once per comparison, millions of times: a worker's
// steps reach the bar in batches, unless watchEachStep is set, when each
// step reaches it at once and then eachStepWatched runs (under uiMutex).
extern std::atomic<int32_t> watchEachStep;
extern void (*eachStepWatched)();
// A worker's progress steps not yet applied to its bar, applied now.
void HandOverPendingSteps();
// The bars the calling thread created go (a worker's bars go with it).
void DestroyBarsOfThisThread();
