// Widgets of the script front end: kept in memory, driven in place by
// whichever thread calls, one call at a time.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>

#include "platform/name_codec.h"
#include "app/commands.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "frontends/script/script_state.h"
#include "app/widgets.h"

std::recursive_mutex uiMutex;
ScriptWindow window;
std::ostream* scriptOutput = nullptr;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr uintptr_t kNodeGeneration = uintptr_t{1} << 20;

TreeItem HandleOf(int32_t node) {
  return reinterpret_cast<TreeItem>(window.nodeIdBase + static_cast<uintptr_t>(node) + 1);
}

int32_t NodeOf(TreeItem item) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(item);
  if (id <= window.nodeIdBase || id > window.nodeIdBase + window.nodes.size()) return -1;
  return static_cast<int32_t>(id - window.nodeIdBase - 1);
}

bool ValidRow(int32_t row) { return row >= 0 && row < static_cast<int32_t>(window.rows.size()); }

ScriptProgressBar* FindBar(ProgressBar bar) {
  for (auto& candidate : window.bars)
    if (candidate.id == bar) return &candidate;
  return nullptr;
}

std::mutex workersMutex;
std::condition_variable workersDone;
int32_t runningWorkers = 0;

void DestroyBarsOf(std::thread::id owner) {
  Lock lock(uiMutex);
  auto& bars = window.bars;
  bars.erase(std::remove_if(bars.begin(), bars.end(),
                            [owner](const ScriptProgressBar& bar) { return bar.owner == owner; }),
             bars.end());
}

struct ScriptWorker {
  std::thread thread;
};
}  // namespace

void ResetScriptWindow() {
  Lock lock(uiMutex);
  const uintptr_t nextBase = window.nodeIdBase + kNodeGeneration;
  window = ScriptWindow{};
  window.nodeIdBase = nextBase;
  abortAfterArmed = 0;
  std::fill(std::begin(window.menuEnabled), std::end(window.menuEnabled), true);
}

// ---- creation
void CreateStatusBar() {
  Lock lock(uiMutex);
  window.statusEdges = {10, 20};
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
  const bool hadSelection = window.selectedNode >= 0;
  window.nodes.clear();
  window.topNodes.clear();
  window.selectedNode = -1;
  window.nodeIdBase += kNodeGeneration;
  if (hadSelection) OnTreeNotify({kTreeSelectionChanged, nullptr, 0});
}

TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
  Lock lock(uiMutex);
  int32_t parentNode = -1;
  if (parent != nullptr) {
    parentNode = NodeOf(parent);
    if (parentNode < 0) return nullptr;
  }
  const int32_t node = static_cast<int32_t>(window.nodes.size());
  window.nodes.push_back({text, param, parentNode, {}, false});
  if (parentNode >= 0) {
    window.nodes[parentNode].children.push_back(node);
  } else {
    window.topNodes.push_back(node);
  }
  return HandleOf(node);
}

void TreeExpand(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  if (node >= 0) window.nodes[node].expanded = true;
}

void TreeSelect(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
  if (node < 0 || node == window.selectedNode) return;
  // Selecting reveals the item: its ancestors open.
  for (int32_t up = window.nodes[node].parent; up >= 0; up = window.nodes[up].parent)
    window.nodes[up].expanded = true;
  window.selectedNode = node;
  OnTreeNotify({kTreeSelectionChanged, item, 0});
}

int32_t TreeItemParam(TreeItem item) {
  Lock lock(uiMutex);
  const int32_t node = NodeOf(item);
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
void SetOneRowState(int32_t row, uint32_t state, uint32_t mask) {
  ScriptListRow& target = window.rows[row];
  if ((mask & kRowFocused) && (state & kRowFocused))
    for (auto& other : window.rows) other.state &= ~kRowFocused;
  target.state = (target.state & ~mask) | (state & mask);
  if ((mask & kRowSelected) && (state & kRowSelected) && window.selectionMark < 0)
    window.selectionMark = row;
}
}  // namespace

void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
  Lock lock(uiMutex);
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
  const int32_t at = std::clamp(row, 0, size);
  window.rows.insert(window.rows.begin() + at, ScriptListRow{{text, u""}, param, 0});
  return at;
}

void ListSetText(int32_t row, int32_t column, const char16_t* text) {
  Lock lock(uiMutex);
  if (ValidRow(row) && (column == 0 || column == 1)) window.rows[row].text[column] = text;
}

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
  window.statusEdges.assign(rightEdges, rightEdges + count);
}

void StatusSetText(int32_t part, const char16_t* text) {
  Lock lock(uiMutex);
  if (part == 0 || part == 1) window.statusText[part] = text;
}

int32_t StatusBarHeight() { return kScriptStatusBarHeight; }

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

// ---- progress bars
ProgressBar ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
  Lock lock(uiMutex);
  const ProgressBar id = ++window.lastBarId;
  window.bars.push_back({id, std::this_thread::get_id(), {x, y, width, height}, 0, 100, 0, 10});
  return id;
}

void ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar)) found->place = {x, y, width, height};
}

namespace {
// Steps a worker has made on its bar and not yet handed over: a sort steps
// once per comparison, millions of times, and nothing shows the position
// in between. While abort-after is armed every step is counted at once.
struct PendingSteps {
  ProgressBar bar = 0;
  int32_t count = 0;
};
thread_local PendingSteps pendingSteps;
constexpr int32_t kStepsHandedAtOnce = 1024;

void ApplySteps(ProgressBar bar, int32_t count) {
  auto* found = FindBar(bar);
  if (found == nullptr) return;
  // Each step adds the step size; past the maximum the bar starts again
  // from its beginning.
  const int64_t step = found->step;
  int64_t position = found->position;
  int64_t left = count;
  while (left > 0) {
    if (step <= 0) {
      position += step * left;
      break;
    }
    const int64_t untilPast = position > found->maximum ? 1 : (found->maximum - position) / step + 1;
    if (left < untilPast) {
      position += step * left;
      break;
    }
    left -= untilPast;
    position = found->minimum;
  }
  found->position = static_cast<int32_t>(position);
}
}  // namespace

std::atomic<int32_t> abortAfterArmed{0};

void HandOverPendingSteps() {
  if (pendingSteps.count == 0) return;
  Lock lock(uiMutex);
  ApplySteps(pendingSteps.bar, pendingSteps.count);
  pendingSteps = PendingSteps{};
}

void ProgressSetStep(ProgressBar bar, int32_t step) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar)) found->step = step;
}

void ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar)) {
    found->minimum = minimum;
    found->maximum = maximum;
    found->position = std::clamp(found->position, minimum, std::max(minimum, maximum));
  }
}

void ProgressSetPos(ProgressBar bar, int32_t position) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar))
    found->position = std::clamp(position, found->minimum, std::max(found->minimum, found->maximum));
}

void ProgressStep(ProgressBar bar) {
  if (!abortAfterArmed.load(std::memory_order_relaxed)) {
    if (pendingSteps.bar != bar) HandOverPendingSteps();
    pendingSteps.bar = bar;
    if (++pendingSteps.count >= kStepsHandedAtOnce) HandOverPendingSteps();
    return;
  }
  HandOverPendingSteps();
  Lock lock(uiMutex);
  ApplySteps(bar, 1);
  if (window.abortAfterSteps > 0 && --window.abortAfterSteps == 0) {
    window.abortAfterSteps = -1;
    abortAfterArmed = 0;
    ChooseMenuCommand(kCommandAbort);
  }
}

void ProgressDestroy(ProgressBar bar) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  auto& bars = window.bars;
  bars.erase(std::remove_if(bars.begin(), bars.end(),
                            [bar](const ScriptProgressBar& each) { return each.id == bar; }),
             bars.end());
}

// ---- menu
void MenuSetEnabled(int32_t command, int32_t enabled) {
  Lock lock(uiMutex);
  if (command >= kFirstCommand && command <= kLastCommand)
    window.menuEnabled[command - kFirstCommand] = enabled != 0;
}

void MenuRedraw() {}

// ---- boxes, picker, focus
int32_t ShowMessage(const char16_t* text, uint32_t style) {
  Lock lock(uiMutex);
  static const char* const kinds[] = {"ok", "error", "question", "warning"};
  const uint32_t icon = (style & 0xF0) >> 4;
  PrintRecord({"message", icon <= 3 ? kinds[icon] : "ok", ToUtf8(text)});
  const bool yesNoCancel = (style & 0xF) == kBoxYesNoCancel;
  int32_t answer = yesNoCancel ? kAnswerCancel : kAnswerOk;
  if (!window.answers.empty()) {
    const int32_t queued = window.answers.front();
    window.answers.pop_front();
    const bool offered = yesNoCancel ? queued != kAnswerOk : queued == kAnswerOk;
    if (offered) answer = queued;
  }
  const char* names[] = {"", "ok", "cancel", "", "", "", "yes", "no"};
  PrintRecord({"answer", names[answer]});
  return answer;
}

int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
  Lock lock(uiMutex);
  result[0] = 0;
  PrintRecord({"picker", ToUtf8(title)});
  std::string chosen;
  if (!window.choices.empty()) {
    chosen = window.choices.front();
    window.choices.pop_front();
  }
  if (chosen.empty() || !DecodeNameInto(chosen.data(), chosen.size(), result, kMaxPath)) {
    result[0] = 0;
    PrintRecord({"cancelled"});
    return 0;
  }
  PrintRecord({"chosen", chosen});
  return 1;
}

void FocusTree() {
  Lock lock(uiMutex);
  window.focus = ScriptFocus::Tree;
}

void FocusList() {
  Lock lock(uiMutex);
  if (window.focus == ScriptFocus::List) return;
  window.focus = ScriptFocus::List;
  OnListNotify({kListSetFocus, 0, -1, 0});
}

int32_t IsAltDown() {
  Lock lock(uiMutex);
  return window.altDown ? 1 : 0;
}

// ---- threads
WorkerHandle StartWorker(WorkerEntry entry, intptr_t parameter) {
  {
    std::lock_guard<std::mutex> lock(workersMutex);
    ++runningWorkers;
  }
  auto* worker = new ScriptWorker;
  worker->thread = std::thread([entry, parameter] {
    entry(parameter);
    HandOverPendingSteps();
    DestroyBarsOf(std::this_thread::get_id());  // a worker's bar goes with it
    std::lock_guard<std::mutex> lock(workersMutex);
    --runningWorkers;
    workersDone.notify_all();
  });
  return worker;
}

void WaitForWorker(WorkerHandle handle) {
  auto* worker = static_cast<ScriptWorker*>(handle);
  worker->thread.join();
  delete worker;
}

void ReleaseWorker(WorkerHandle handle) {
  auto* worker = static_cast<ScriptWorker*>(handle);
  worker->thread.detach();
  delete worker;
}

void StartDetachedWorker(WorkerEntry entry, intptr_t parameter) {
  ReleaseWorker(StartWorker(entry, parameter));
}

void WorkerTakeOneMessage() {}

int32_t RunningWorkers() {
  std::lock_guard<std::mutex> lock(workersMutex);
  return runningWorkers;
}

void WaitForAllWorkers() {
  std::unique_lock<std::mutex> lock(workersMutex);
  workersDone.wait(lock, [] { return runningWorkers == 0; });
}

// ---- main window messages, processes
void PostLoadMessage() {
  Lock lock(uiMutex);
  ++window.postedLoads;
}

void PostQuit() {
  Lock lock(uiMutex);
  window.quitPosted = true;
}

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
