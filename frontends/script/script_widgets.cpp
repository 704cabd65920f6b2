// Widgets of the script front end: kept in memory, driven in place by
// whichever thread calls, one call at a time.
#include <algorithm>

#include "platform/name_codec.h"
#include "app/commands.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/widgets.h"
#include "app/sort_options_dialog.h"
#include "ops/sort_options.h"
#include "frontends/common/message_boxes.h"
#include "frontends/script/script_state.h"

// Keeps the script front end's widgets as plain data in one global window, so each call only reads
// or changes fields while holding uiMutex. Tree items travel as handles that NodeOf turns into
// node indexes, and list rows are bounds-checked before use. Changes of tree selection and a move
// of focus to the list call the application's notify handlers at once, with the lock still held;
// the mutex is recursive so that those handlers can call widgets again. Boxes, the picker and
// process starts become printed records, and boxes and the picker take their replies from queues
// in the window.
std::recursive_mutex uiMutex;
ScriptWindow window;
std::ostream* scriptOutput = nullptr;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

// Callers take a negative result as "no such item", which is what a stale handle gives.
int32_t NodeOf(TreeItem item) {
  return TreeHandleIndex(window.treeHandles, reinterpret_cast<uintptr_t>(item));
}

bool ValidRow(int32_t row) { return row >= 0 && row < static_cast<int32_t>(window.rows.size()); }
}  // namespace

TreeItem ScriptTreeItem(int32_t node) {
  return reinterpret_cast<TreeItem>(TreeHandleAt(window.treeHandles, node));
}

void ResetScriptWindow() {
  Lock lock(uiMutex);
  // The handles of an earlier window stay stale.
  TreeHandles handles = window.treeHandles;
  // The handle bookkeeping is saved first because the assignment below replaces the whole window,
  // and it is put back afterwards.
  StaleAllTreeHandles(handles);
  window = ScriptWindow{};
  window.treeHandles = handles;
  // This counter lives outside the window, so the assignment above does not clear it.
  abortAfterArmed = 0;
  // The array has no initializer of its own and comes out of the reset all false; without this
  // fill each command would start greyed.
  std::fill(std::begin(window.menuEnabled), std::end(window.menuEnabled), true);
}

// ---- creation
void CreateStatusBar() {
  Lock lock(uiMutex);
  window.statusEdges = {10, 20};
  // Docked to the bottom edge: a client height of 600 puts the bar at y = 578.
  window.status = {0, window.clientHeight - kScriptStatusBarHeight, window.clientWidth,
                   kScriptStatusBarHeight};
}

void CreateFolderTree() {
  Lock lock(uiMutex);
  window.tree = {0, 0, 100, 100};
}

void CreateContentList() {
  Lock lock(uiMutex);
  window.list = {0, 0, 100, 100};
  window.columnWidth[0] = window.columnWidth[1] = 50;
}

// ---- tree
void TreeDeleteAll() {
  Lock lock(uiMutex);
  // Noted before clearing, since the notice goes out last, when a handler already finds the tree
  // empty. With nothing selected there is no change to report.
  const bool hadSelection = window.selectedNode >= 0;
  window.nodes.clear();
  window.topNodes.clear();
  window.selectedNode = -1;
  // Node indexes start again at 0, so without this an old handle could reach a new node.
  StaleAllTreeHandles(window.treeHandles);
  if (hadSelection) OnTreeNotify({kTreeSelectionChanged, nullptr, 0});
}

TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
  Lock lock(uiMutex);
  int32_t parentNode = -1;
  if (parent != nullptr) {
    parentNode = NodeOf(parent);
    // A stale parent refuses the insert before a handle is drawn, so handles and nodes stay in
    // step.
    if (parentNode < 0) return nullptr;
  }
  const int32_t node = static_cast<int32_t>(window.nodes.size());
  // One handle is drawn for each node pushed, in the same order; TreeHandleAt and TreeHandleIndex
  // can map between the two only while that holds.
  const uintptr_t handle = NewTreeHandle(window.treeHandles);
  window.nodes.push_back({text, param, parentNode, {}, false});
  if (parentNode >= 0) {
    // The parent is reached by index, because the push_back above may have moved the nodes.
    window.nodes[parentNode].children.push_back(node);
  } else {
    window.topNodes.push_back(node);
  }
  return reinterpret_cast<TreeItem>(handle);
}

void TreeExpand(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  if (node >= 0) window.nodes[node].expanded = true;
}

void TreeSelect(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  // Selecting the current item again sends no notice and does not reopen its ancestors.
  if (node < 0 || node == window.selectedNode) return;
  // Selecting reveals the item: its ancestors open.
  for (int32_t up = window.nodes[node].parent; up >= 0; up = window.nodes[up].parent)
    window.nodes[up].expanded = true;
  // Stored before the notice, so a handler that asks for the selection finds the new one.
  window.selectedNode = node;
  OnTreeNotify({kTreeSelectionChanged, item, 0});
}

int32_t TreeItemParam(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  // A stale item gives 0, which looks the same as an item whose param is 0.
  return node >= 0 ? window.nodes[node].param : 0;
}

int32_t TreeCount() {
  Lock lock(uiMutex);
  return static_cast<int32_t>(window.nodes.size());
}

// ---- list
int32_t ListRowCount() {
  Lock lock(uiMutex);
  return static_cast<int32_t>(window.rows.size());
}

int32_t ListSelectedCount() {
  Lock lock(uiMutex);
  return static_cast<int32_t>(std::count_if(window.rows.begin(), window.rows.end(),
                                            [](const ScriptListRow& row) {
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
// Changes only the bits in mask: state 0110 with mask 0011 and new bits 0001 becomes 0101. The row
// must be valid already. Giving a row the focus first takes it from all rows, so at most one holds
// it.
void SetOneRowState(int32_t row, uint32_t state, uint32_t mask) {
  ScriptListRow& target = window.rows[row];
  if ((mask & kRowFocused) && (state & kRowFocused))
    for (auto& other : window.rows) other.state &= ~kRowFocused;
  target.state = (target.state & ~mask) | (state & mask);
  // The first row selected becomes the mark. Later selections and deselections leave it alone
  // until ListDeleteAll sets it back to -1.
  if ((mask & kRowSelected) && (state & kRowSelected) && window.selectionMark < 0)
    window.selectionMark = row;
}
}  // namespace

void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
  Lock lock(uiMutex);
  // Row -1 stands for all rows. The focus bit is dropped from the mask there, since otherwise each
  // row would take the focus from the one before and the last would keep it.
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
  window.selectionMark = -1;
}

int32_t ListInsertRow(int32_t row, const char16_t* text, int32_t param) {
  Lock lock(uiMutex);
  const int32_t size = static_cast<int32_t>(window.rows.size());
  // Out-of-range positions go to the nearest end: with 3 rows, -1 inserts at 0 and 10 appends at
  // 3. The caller gets the index really used.
  const int32_t at = std::clamp(row, 0, size);
  window.rows.insert(window.rows.begin() + at, ScriptListRow{{text, u""}, param, 0});
  return at;
}

void ListSetText(int32_t row, int32_t column, const char16_t* text) {
  Lock lock(uiMutex);
  if (ValidRow(row) && (column == 0 || column == 1)) window.rows[row].text[column] = text;
}

// The in-memory list has no scroll position, so there is nothing to bring into view.
void ListEnsureVisible(int32_t) {}

int32_t ListClientWidth() {
  Lock lock(uiMutex);
  return std::max(0, window.list.width - 2);  // one-pixel border on each side
}

void ListSetColumnWidth(int32_t column, int32_t width) {
  Lock lock(uiMutex);
  if (column == 0 || column == 1) window.columnWidth[column] = width;
}

// ---- status bar
void StatusSetParts(int32_t count, const int32_t* rightEdges) {
  Lock lock(uiMutex);
  // Copies the edges, so the caller's array need only hold count values during the call.
  window.statusEdges.assign(rightEdges, rightEdges + count);
}

void StatusSetText(int32_t part, const char16_t* text) {
  Lock lock(uiMutex);
  if (part == 0 || part == 1) window.statusText[part] = text;
}

int32_t StatusBarHeight() { return kScriptStatusBarHeight; }

void SetWindowTitle(const char16_t* text) {
  Lock lock(uiMutex);
  window.title = text;
}

void StatusDock(uint32_t width, uint32_t height) {
  Lock lock(uiMutex);
  window.status = {0, static_cast<int32_t>(height) - kScriptStatusBarHeight,
                   static_cast<int32_t>(width), kScriptStatusBarHeight};
}

void StatusShow() {}

// ---- geometry
void ClientSize(int32_t* width, int32_t* height) {
  Lock lock(uiMutex);
  *width = window.clientWidth;
  *height = window.clientHeight;
}

int32_t EdgeHeight() { return kScriptEdgeHeight; }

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
  // Commands outside the menu's range would index past the array; kFirstCommand maps to entry 0.
  if (command >= kFirstCommand && command <= kLastCommand)
    window.menuEnabled[command - kFirstCommand] = enabled != 0;
}

void MenuRedraw() {}

// ---- boxes, picker, focus
int32_t ShowMessage(const char16_t* text, uint32_t style) {
  Lock lock(uiMutex);
  // Printed before the answer is worked out, so the output shows the question first.
  PrintRecord({"message", BoxKindName(IconOf(style)), ToUtf8(text)});
  // The queued answer when the box offers it; unanswered, OK if it has
  // that button, else Cancel.
  const BoxButtons& buttons = ButtonsOf(style);
  int32_t answer = Offers(buttons, kAnswerOk) ? kAnswerOk : kAnswerCancel;
  if (!window.answers.empty()) {
    const int32_t queued = window.answers.front();
    // A queued answer is used up even when this box does not offer it, so it cannot slip through
    // to the next box.
    window.answers.pop_front();
    if (Offers(buttons, queued)) answer = queued;
  }
  PrintRecord({"answer", AnswerName(answer)});
  return answer;
}

// Printed with the values it shows; the queued answer ok accepts them as
// they are, anything else (or none) cancels.
int32_t ShowSortOptionsDialog(SortOptionsForm* form) {
  Lock lock(uiMutex);
  PrintRecord({"dialog", "sort options", form->numbers ? "on" : "off", ToUtf8(PlacementName(form->placement)),
               ToUtf8(form->prefixes), ToUtf8(form->skip)});
  int32_t answer = kAnswerCancel;
  if (!window.answers.empty()) {
    // Anything but OK counts as Cancel, and one queued answer is consumed either way. The form
    // itself is never written here.
    answer = window.answers.front() == kAnswerOk ? kAnswerOk : kAnswerCancel;
    window.answers.pop_front();
  }
  PrintRecord({"answer", AnswerName(answer)});
  return answer == kAnswerOk;
}

int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
  Lock lock(uiMutex);
  // The result starts empty, so a cancelled pick leaves no old path in the caller's buffer, which
  // must have room for kMaxPath units.
  result[0] = 0;
  PrintRecord({"picker", ToUtf8(title)});
  std::string chosen;
  if (!window.choices.empty()) {
    chosen = window.choices.front();
    window.choices.pop_front();
  }
  // An empty queue, an empty choice and a name that does not decode all end as a cancel.
  if (chosen.empty() || !DecodeNameInto(chosen.data(), chosen.size(), result, kMaxPath)) {
    result[0] = 0;
    PrintRecord({"cancelled"});
    return 0;
  }
  // The record carries the choice as it was queued, not the decoded path.
  PrintRecord({"chosen", chosen});
  return 1;
}

void FocusTree() {
  Lock lock(uiMutex);
  window.focus = ScriptFocus::Tree;
}

void FocusList() {
  Lock lock(uiMutex);
  // Only a real change of focus reaches the handler; repeated calls stay silent.
  if (window.focus == ScriptFocus::List) return;
  window.focus = ScriptFocus::List;
  OnListNotify({kListSetFocus, 0, -1, 0});
}

int32_t IsAltDown() {
  Lock lock(uiMutex);
  return window.altDown ? 1 : 0;
}

// ---- main window messages, processes
void PostLoadMessage() {
  Lock lock(uiMutex);
  // Counted rather than flagged, so several posts before the next look are all kept.
  ++window.postedLoads;
}

void PostQuit() {
  Lock lock(uiMutex);
  window.quitPosted = true;
}

// Starts nothing: the arguments are printed as one line and success is reported. They are joined
// by single blanks without quoting, so "a b" and "c" print the same as "a", "b" and "c".
int32_t StartProcess(const char16_t* const* arguments, int32_t count) {
  Lock lock(uiMutex);
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) line += ' ';
    line += ToUtf8(arguments[i]);
  }
  PrintRecord({"spawn", line});
  return 1;
}
