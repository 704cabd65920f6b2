// The widgets of a window kept in memory, driven in place by whichever
// thread calls, one call at a time.
#include <algorithm>

#include "app/commands.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/widgets.h"
#include "frontends/common/memory_window.h"
#include "frontends/common/worker_registry.h"

// Recursive because OnTreeNotify, OnListNotify and the call given to CallOnUiThread run with it
// held; a widget function they call on the same thread locks it again, where a plain mutex would
// deadlock.
std::recursive_mutex uiMutex;
MemoryWindow window;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

// The index of item in window.nodes, negative for a stale handle, which callers must check before
// indexing. Takes no lock: the caller holds uiMutex.
int32_t NodeOf(TreeItem item) {
  return TreeHandleIndex(window.treeHandles, reinterpret_cast<uintptr_t>(item));
}

// The size is cast to signed so that a row of -1 compares as negative and fails. In an empty list
// no row is valid. The caller holds uiMutex.
bool ValidRow(int32_t row) { return row >= 0 && row < static_cast<int32_t>(window.rows.size()); }
}  // namespace

TreeItem MemoryTreeItem(int32_t node) {
  return reinterpret_cast<TreeItem>(TreeHandleAt(window.treeHandles, node));
}

void ResetMemoryWindow() {
  Lock lock(uiMutex);
  // The handles of an earlier window stay stale.
  TreeHandles handles = window.treeHandles;
  StaleAllTreeHandles(handles);
  window = MemoryWindow{};
  // Carried over from the old window: a new TreeHandles would not know which handles were already
  // given out, and an old item could then match a new node.
  window.treeHandles = handles;
  // Lives outside MemoryWindow, so the assignment above does not clear it.
  watchEachStep = 0;
  // menuEnabled has no initializer of its own, so MemoryWindow{} leaves every entry false; without
  // this fill the whole menu would start disabled.
  std::fill(std::begin(window.menuEnabled), std::end(window.menuEnabled), true);
}

namespace {
// ---- creation
void CreateStatusBar() {
  Lock lock(uiMutex);
  window.statusEdges = {10, 20};
  // Sits on the bottom edge of the client area: with a client height of 480 its top is at 480 - 22
  // = 458.
  window.status = {0, window.clientHeight - kMemoryStatusBarHeight, window.clientWidth,
                   kMemoryStatusBarHeight};
}

void CreateFolderTree() {
  Lock lock(uiMutex);
  window.tree = {0, 0, 100, 100};
}

void CreateContentList() {
  Lock lock(uiMutex);
  window.list = {0, 0, 100, 100};
  window.columnWidth[0] = window.columnWidth[1] = window.columnWidth[2] = 50;
}

// ---- tree
void TreeDeleteAll() {
  Lock lock(uiMutex);
  // Read before the selection is cleared below, since it decides whether there is a change to
  // report.
  const bool hadSelection = window.selectedNode >= 0;
  window.nodes.clear();
  window.topNodes.clear();
  window.selectedNode = -1;
  // Goes together with clearing nodes: the next node gets index 0 again, and no handle from before
  // may resolve to it.
  StaleAllTreeHandles(window.treeHandles);
  // Sent last, so that a handler that reads the tree finds it already empty. The null item means
  // that nothing is selected now.
  if (hadSelection) OnTreeNotify({kTreeSelectionChanged, nullptr, 0});
}

TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
  Lock lock(uiMutex);
  int32_t parentNode = -1;
  if (parent != nullptr) {
    parentNode = NodeOf(parent);
    // A stale parent inserts nothing and uses up no handle, so nodes and handles stay in step.
    if (parentNode < 0) return nullptr;
  }
  const int32_t node = static_cast<int32_t>(window.nodes.size());
  // One handle is drawn for each node pushed, in the same order; NodeOf relies on this to turn a
  // handle back into an index.
  const uintptr_t handle = NewTreeHandle(window.treeHandles);
  // The push may move the whole vector, so parents and children refer to each other by index and
  // no reference to a node may be kept across it.
  window.nodes.push_back({text, param, parentNode, {}, false, 0});
  if (parentNode >= 0) {
    window.nodes[parentNode].children.push_back(node);
  } else {
    window.topNodes.push_back(node);
  }
  return reinterpret_cast<TreeItem>(handle);
}

void TreeSetNumber(TreeItem item, int32_t number) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  if (node >= 0) window.nodes[node].number = number;
}

void TreeSetEdited(TreeItem item, int32_t edited) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  if (node >= 0) window.nodes[node].edited = edited != 0;
}

void TreeExpand(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  if (node >= 0) window.nodes[node].expanded = true;
}

int32_t TreeIsExpanded(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  return node >= 0 && window.nodes[node].expanded ? 1 : 0;
}

void TreeSelect(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  // Selecting the current node again sends no notification, so a handler that selects the same
  // item does not loop.
  if (node < 0 || node == window.selectedNode) return;
  // Selecting reveals the item: its ancestors open.
  for (int32_t up = window.nodes[node].parent; up >= 0; up = window.nodes[up].parent)
    window.nodes[up].expanded = true;
  // Set before the notification, so that the handler already sees the new selection.
  window.selectedNode = node;
  OnTreeNotify({kTreeSelectionChanged, item, 0});
}

int32_t TreeItemParam(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  // 0 stands for a stale item too, so a caller can't tell it from a node whose param is 0.
  return node >= 0 ? window.nodes[node].param : 0;
}

int32_t TreeCount() {
  Lock lock(uiMutex);
  return static_cast<int32_t>(window.nodes.size());
}

// Reorders siblings without moving nodes: indices, handles and parents stay, and only the child
// lists are rebuilt. With nodes 1 and 2 under 0 and node 3 at the top, the order 3, 2, 0, 1 gives
// topNodes {3, 0} and children {2, 1} for node 0. A node left out of items stays in nodes but in
// no list.
void TreeArrange(const TreeItem* items, const int32_t* params, int32_t count) {
  Lock lock(uiMutex);
  const bool hadSelection = window.selectedNode >= 0;
  window.selectedNode = -1;
  // Each parent's children again, in the order given.
  for (MemoryTreeNode& node : window.nodes) node.children.clear();
  window.topNodes.clear();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t node = NodeOf(items[i]);
    if (node < 0) continue;
    window.nodes[node].param = params[i];
    const int32_t parent = window.nodes[node].parent;
    (parent >= 0 ? window.nodes[parent].children : window.topNodes).push_back(node);
  }
  // The selection was dropped above, so this reports it once the new order is complete.
  if (hadSelection) OnTreeNotify({kTreeSelectionChanged, nullptr, 0});
}

// ---- list
int32_t ListRowCount() {
  Lock lock(uiMutex);
  return static_cast<int32_t>(window.rows.size());
}

int32_t ListSelectedCount() {
  Lock lock(uiMutex);
  return static_cast<int32_t>(std::count_if(window.rows.begin(), window.rows.end(),
                                            [](const MemoryListRow& row) {
                                              return (row.state & kRowSelected) != 0;
                                            }));
}

int32_t ListSelectionMark() {
  Lock lock(uiMutex);
  return window.selectionMark;
}

uint32_t ListRowState(int32_t row, uint32_t mask) {
  Lock lock(uiMutex);
  return ValidRow(row) ? window.rows[row].state & mask : 0;
}

namespace {
// Changes just the bits in mask and keeps the rest: a row at 0101 given state 0010 and mask 0011
// becomes 0100 | 0010 = 0110. The caller holds uiMutex and has checked row.
void SetOneRowState(int32_t row, uint32_t state, uint32_t mask) {
  MemoryListRow& target = window.rows[row];
  // One row at most has the focus, so it is taken from all rows first; the target gets it back in
  // the next step.
  if ((mask & kRowFocused) && (state & kRowFocused))
    for (auto& other : window.rows) other.state &= ~kRowFocused;
  target.state = (target.state & ~mask) | (state & mask);
  // The first row selected while there is no mark becomes the mark. Deselecting it later does not
  // clear the mark.
  if ((mask & kRowSelected) && (state & kRowSelected) && window.selectionMark < 0)
    window.selectionMark = row;
}
}  // namespace

void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
  Lock lock(uiMutex);
  // Row -1 means every row. The focus bit is taken out of the mask, as otherwise the focus would
  // pass from row to row and end on the last.
  if (row == -1) {
    for (int32_t each = 0; each < static_cast<int32_t>(window.rows.size()); ++each)
      SetOneRowState(each, state, mask & ~kRowFocused);
    return;
  }
  if (ValidRow(row)) SetOneRowState(row, state, mask);
}

int32_t ListRowParam(int32_t row) {
  Lock lock(uiMutex);
  return ValidRow(row) ? window.rows[row].param : 0;
}

void ListSetRowParam(int32_t row, int32_t param) {
  Lock lock(uiMutex);
  if (ValidRow(row)) window.rows[row].param = param;
}

void ListDeleteAll() {
  Lock lock(uiMutex);
  window.rows.clear();
  // SetOneRowState sets a mark only while this is negative, so an old value would keep the next
  // rows from ever getting one.
  window.selectionMark = -1;
}

int32_t ListInsertRow(int32_t row, const char16_t* text, int32_t param) {
  Lock lock(uiMutex);
  const int32_t size = static_cast<int32_t>(window.rows.size());
  // With three rows, 99 becomes 3 and appends, and -5 becomes 0. The caller needs the returned
  // index, as it can differ from the one asked for.
  const int32_t at = std::clamp(row, 0, size);
  window.rows.insert(window.rows.begin() + at, MemoryListRow{{text, u"", u""}, param, 0, kRowLookPlain});
  return at;
}

void ListSetText(int32_t row, int32_t column, const char16_t* text) {
  Lock lock(uiMutex);
  if (ValidRow(row) && column >= 0 && column <= 2) window.rows[row].text[column] = text;
}

void ListEnsureVisible(int32_t) {}

// Must match the sizes of MemoryListRow::text and columnWidth, and the column checks in
// ListSetText and ListSetColumnWidth.
int32_t ListColumnCount() { return 3; }

void ListSetRowLook(int32_t row, int32_t look) {
  Lock lock(uiMutex);
  if (ValidRow(row)) window.rows[row].look = look;
}

// The list never scrolls; each row is kMemoryRowHeight high.
int32_t ListTopRow() { return 0; }

int32_t ListRowsPerPage() {
  Lock lock(uiMutex);
  // Whole rows only: a height of 100 gives 98 / 16 = 6. The max keeps a list lower than its
  // borders at 0 instead of a negative count.
  return std::max(0, window.list.height - 2) / kMemoryRowHeight;
}

int32_t ListClientWidth() {
  Lock lock(uiMutex);
  return std::max(0, window.list.width - 2);  // one-pixel border on each side
}

void ListSetColumnWidth(int32_t column, int32_t width) {
  Lock lock(uiMutex);
  if (column >= 0 && column <= 2) window.columnWidth[column] = width;
}

// ---- status bar
void StatusSetParts(int32_t count, const int32_t* rightEdges) {
  Lock lock(uiMutex);
  // Replaces the earlier edges; rightEdges must hold at least count values.
  window.statusEdges.assign(rightEdges, rightEdges + count);
}

void StatusSetText(int32_t part, const char16_t* text) {
  Lock lock(uiMutex);
  if (part == 0 || part == 1) window.statusText[part] = text;
}

// A fixed measure, so that scripts see the same layout everywhere: a wide
// (CJK) character takes two narrow ones' room.
int32_t StatusTextWidth(const char16_t* text) {
  int32_t width = kMemoryStatusTextMargin;
  // Counts UTF-16 units: two Latin letters and one CJK character give 12 + 6 + 6 + 12 = 36. A
  // surrogate pair counts as two wide units, and an empty text still has the margin of 12.
  for (const char16_t* c = text; *c != 0; ++c) width += *c >= 0x1100 ? 2 * kMemoryCharWidth : kMemoryCharWidth;
  return width;
}

int32_t StatusBarHeight() { return kMemoryStatusBarHeight; }

void SetWindowTitle(const char16_t* text) {
  Lock lock(uiMutex);
  window.title = text;
}

void StatusDock(uint32_t width, uint32_t height) {
  Lock lock(uiMutex);
  // Height is made signed before the subtraction, so a height of 10 gives a top of -12 and not a
  // huge unsigned number.
  window.status = {0, static_cast<int32_t>(height) - kMemoryStatusBarHeight,
                   static_cast<int32_t>(width), kMemoryStatusBarHeight};
}

void StatusShow() {}

// ---- geometry
void ClientSize(int32_t* width, int32_t* height) {
  Lock lock(uiMutex);
  *width = window.clientWidth;
  *height = window.clientHeight;
}

int32_t EdgeHeight() { return kMemoryEdgeHeight; }

void MoveTree(int32_t x, int32_t y, int32_t width, int32_t height) {
  Lock lock(uiMutex);
  window.tree = {x, y, width, height};
}

void MoveList(int32_t x, int32_t y, int32_t width, int32_t height) {
  Lock lock(uiMutex);
  window.list = {x, y, width, height};
}

// ---- menu
void MenuSetEnabled(int32_t command, int32_t enabled) {
  Lock lock(uiMutex);
  // A command outside the table's range is ignored, as it would index past menuEnabled.
  if (command >= kFirstCommand && command <= kLastCommand)
    window.menuEnabled[command - kFirstCommand] = enabled != 0;
}

void MenuRedraw() {}

// ---- focus
void FocusTree() {
  Lock lock(uiMutex);
  window.focus = MemoryFocus::Tree;
}

void FocusList() {
  Lock lock(uiMutex);
  // Notifies only when the focus really moves here; FocusTree never notifies.
  if (window.focus == MemoryFocus::List) return;
  window.focus = MemoryFocus::List;
  OnListNotify({kListSetFocus, 0, -1, 0});
}

int32_t IsAltDown() {
  Lock lock(uiMutex);
  return window.altDown ? 1 : 0;
}

// ---- threads: every thread is the window's, one call at a time
void CallOnUiThread(void (*call)(void* context), void* context) {
  // Runs call on the calling thread and returns when it is done. The lock is held throughout, so a
  // long call holds up the other threads' widget calls.
  Lock lock(uiMutex);
  call(context);
}

int32_t IsPaintingThread() { return 0; }

// ---- main window messages, processes
void PostLoadMessage() {
  Lock lock(uiMutex);
  // Counted, so several posts before the loop looks are not merged into one.
  ++window.postedLoads;
}

void PostQuit() {
  Lock lock(uiMutex);
  window.quitPosted = true;
}

// A worker's calls run in place: it has no queue of its own.
void WorkerTakeOneMessage() {}
}  // namespace

// The bars of a worker go with it; a thread that waits only sleeps.
const WorkerHooks memoryWorkerHooks = {DestroyBarsOfThisThread, nullptr, nullptr, nullptr};

// Returned by value, so each front end fills the null entries in its own copy, before anything
// calls them. Designated initializers must follow the order in which WidgetServices declares its
// members, so a new service goes in at its member's place.
WidgetServices MemoryWidgetServices() {
  return WidgetServices{
      .CreateStatusBar = CreateStatusBar,
      .CreateFolderTree = CreateFolderTree,
      .CreateContentList = CreateContentList,
      .TreeDeleteAll = TreeDeleteAll,
      .TreeInsert = TreeInsert,
      .TreeSetNumber = TreeSetNumber,
      .TreeSetEdited = TreeSetEdited,
      .TreeExpand = TreeExpand,
      .TreeIsExpanded = TreeIsExpanded,
      .TreeSelect = TreeSelect,
      .TreeItemParam = TreeItemParam,
      .TreeCount = TreeCount,
      .TreeArrange = TreeArrange,
      .ListRowCount = ListRowCount,
      .ListSelectedCount = ListSelectedCount,
      .ListSelectionMark = ListSelectionMark,
      .ListRowState = ListRowState,
      .ListSetRowState = ListSetRowState,
      .ListRowParam = ListRowParam,
      .ListSetRowParam = ListSetRowParam,
      .ListDeleteAll = ListDeleteAll,
      .ListInsertRow = ListInsertRow,
      .ListSetText = ListSetText,
      .ListEnsureVisible = ListEnsureVisible,
      .ListTopRow = ListTopRow,
      .ListRowsPerPage = ListRowsPerPage,
      .ListClientWidth = ListClientWidth,
      .ListSetColumnWidth = ListSetColumnWidth,
      .ListColumnCount = ListColumnCount,
      .ListSetRowLook = ListSetRowLook,
      .StatusSetParts = StatusSetParts,
      .StatusSetText = StatusSetText,
      .StatusTextWidth = StatusTextWidth,
      .StatusBarHeight = StatusBarHeight,
      .StatusDock = StatusDock,
      .StatusShow = StatusShow,
      .SetWindowTitle = SetWindowTitle,
      .ClientSize = ClientSize,
      .EdgeHeight = EdgeHeight,
      .MoveTree = MoveTree,
      .MoveList = MoveList,
      .ProgressCreate = MemoryProgressCreate,
      .ProgressMove = MemoryProgressMove,
      .ProgressSetStep = MemoryProgressSetStep,
      .ProgressSetRange = MemoryProgressSetRange,
      .ProgressSetPos = MemoryProgressSetPos,
      .ProgressStep = MemoryProgressStep,
      .ProgressDestroy = MemoryProgressDestroy,
      .MenuSetEnabled = MenuSetEnabled,
      .MenuRedraw = MenuRedraw,
      .ShowMessage = nullptr,
      .BrowseForFolder = nullptr,
      .ShowSortOptionsDialog = nullptr,
      .ShowPlaylistDialog = nullptr,
      .BrowseForSaveFile = nullptr,
      .BrowseForOpenFile = nullptr,
      .FocusTree = FocusTree,
      .FocusList = FocusList,
      .IsAltDown = IsAltDown,
      .StartWorker = RegistryStartWorker,
      .WaitForWorker = RegistryWaitForWorker,
      .ReleaseWorker = RegistryReleaseWorker,
      .StartDetachedWorker = RegistryStartDetachedWorker,
      .CallOnUiThread = CallOnUiThread,
      .IsPaintingThread = IsPaintingThread,
      .WorkerTakeOneMessage = WorkerTakeOneMessage,
      .PostLoadMessage = PostLoadMessage,
      .PostQuit = PostQuit,
      .StartProcess = nullptr,
  };
}
