// The widgets port on Qt 6. Every call reaches the main window on the GUI
// thread: calls that answer something, raise a notification or show
// something modal wait for it there (CallOnGui); calls that only change what
// is shown are queued in order (PostToGui) and carried out before the
// caller's next waiting call. The table at the end takes in the progress
// bars (progress.cpp) and the workers (workers.cpp, the common registry).
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QProcess>
#include <QStyle>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/name_codec.h"
#include "app/main_window.h"
#include "app/widgets.h"
#include "frontends/common/message_boxes.h"
#include "frontends/common/tree_handles.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/widgets.h"
#include "frontends/qt/main_window.h"

using namespace qelvo_qt;

namespace {
// A plain copy of the units: no byte-order mark is looked for, as fromUtf16 would.
QString Text(const char16_t* text) {
  // A null pointer becomes a null QString. Other text is read up to its first zero unit and
  // copied, so the result may outlive the caller's buffer; the queued calls below depend on that.
  if (text == nullptr) return QString();
  return QString(reinterpret_cast<const QChar*>(text), std::char_traits<char16_t>::length(text));
}

// Tree handles are handed out here, so that a worker gets its handle at once.
std::mutex treeMutex;
// Read and changed under treeMutex, as handles are given out on the calling thread and made stale
// on the GUI thread.
TreeHandles treeHandles;

// The list's row count as the calls made so far leave it, for the row that
// a queued insertion returns. List calls come from one thread at a time.
std::atomic<int32_t> listRows{0};

// A worker's calls that only change what is shown, queued as one call while
// nothing else is queued after them: a fill of thousands of rows or folders
// reaches the GUI thread in a few batches.
using WindowCall = std::function<void(MainWindow*)>;
// One queued change: a call, or (without one) a list row's insertion or
// text, a tree item's insertion or number, kept as plain data since a fill
// makes thousands of them.
enum class Change { Call, ListInsert, ListText, TreeInsert, TreeNumber };
// Apply reads only the fields that belong to kind. The field order matters too: the worker paths
// below fill this struct by position, with an empty call first.
struct WindowChange {
  WindowCall call;
  Change kind = Change::Call;
  int32_t row = 0;            // list: the row; tree: the number
  int32_t columnOrParam = 0;  // list text: the column; insertions: the item data
  QString text;
  uintptr_t item = 0, parent = 0;  // tree handles
};
// One batch, shared by the worker that adds to it and the posted lambda that carries it out, so it
// lives until both have let go.
struct WindowCalls {
  std::vector<WindowChange> changes;
};
// The batch this thread posted last, and the position PostToGuiAt gave for it. Both are per
// thread, so one worker's changes do not land in another's batch.
thread_local std::shared_ptr<WindowCalls> openCalls;
thread_local uint64_t openCallsAt = 0;
// Room reserved at the start, not a limit: a batch that keeps being joined grows past 64.
constexpr size_t kChangesAtOnce = 64;

// Runs on the GUI thread. The list cases test Rows() here because the list may not exist yet; the
// tree cases leave that test to the window's own methods. List texts are moved out, so a change
// can be applied once.
void Apply(WindowChange& change, MainWindow* window) {
  switch (change.kind) {
    case Change::Call: return change.call(window);
    case Change::TreeInsert: return window->TreeInsert(change.parent, change.item, change.text, change.columnOrParam);
    case Change::TreeNumber: return window->TreeSetNumber(change.item, change.row);
    case Change::ListInsert:
      if (window->Rows() != nullptr) window->Rows()->Insert(change.row, std::move(change.text), change.columnOrParam);
      return;
    case Change::ListText:
      if (window->Rows() != nullptr) window->Rows()->SetText(change.row, change.columnOrParam, std::move(change.text));
      return;
  }
}

// Adds the change to this thread's open batch if JoinQueued still finds it waiting at its
// position, else starts a new batch. The change is moved from inside the lambda, so the code below
// relies on the lambda not having run when JoinQueued answers false.
void QueueWindowChange(WindowChange change) {
  if (openCalls != nullptr &&
      JoinQueued(openCallsAt, [&change] { openCalls->changes.push_back(std::move(change)); }))
    return;
  // Replacing openCalls drops only this thread's share; the posted lambda holds the earlier batch
  // until it has run.
  openCalls = std::make_shared<WindowCalls>();
  openCalls->changes.reserve(kChangesAtOnce);
  openCalls->changes.push_back(std::move(change));
  // The lambda captures its own copy of the pointer, as openCalls will name another batch later.
  // The window is looked up again for each change, so changes that arrive without a window are
  // dropped.
  openCallsAt = PostToGuiAt([batch = openCalls] {
    for (WindowChange& each : batch->changes)
      if (MainWindow* window = Window()) Apply(each, window);
  });
}

// kind keeps its default, Change::Call, which is what makes Apply run the function.
void QueueWindowCall(WindowCall call) {
  WindowChange change;
  change.call = std::move(call);
  QueueWindowChange(std::move(change));
}

// A call that only changes what is shown: at once on the GUI thread,
// queued from a worker.
template <class F>
void OnWindow(F&& call) {
  // What workers queued earlier is carried out first, so that a direct call from the GUI thread
  // does not overtake it.
  if (IsGuiThread()) {
    RunPostedCalls();
    if (MainWindow* window = Window()) call(window);
    return;
  }
  // The call runs after the caller has moved on, so whatever is passed here must own its data.
  // That is why the callers below capture Text(...) copies and not the pointers they were given.
  QueueWindowCall(WindowCall(std::forward<F>(call)));
}
// Answers a worker got from the GUI thread, kept for as long as they hold.
struct WorkerView {
  // Each of the three answers has its own generation and goes stale separately. All ones means not
  // asked yet, so the first question goes to the GUI thread.
  uint64_t listAt = ~uint64_t{0};
  std::vector<int32_t> params;  // the list's rows' item data
  uint64_t treeAt = ~uint64_t{0};
  std::unordered_set<uintptr_t> expanded;  // the tree's items whose children show
  uint64_t shapeAt = ~uint64_t{0};
  QSize client;
  int32_t statusHeight = 0;
  int32_t edgeHeight = 0;
};
// One view per worker, so no lock is needed. The functions below hand it to the GUI thread as a
// captured reference; naming view inside those lambdas would reach the GUI thread's own copy
// instead.
thread_local WorkerView view;

// Two things can outdate an answer: a change already made, which shows in the generation, and one
// still queued, which has not touched the generation yet. Both must be ruled out.
bool StillHolds(uint64_t at) { return at == GuiGeneration() && !AnyPostedCalls(); }

// Off the GUI thread: the list's item data, asked again only when it may have changed.
const std::vector<int32_t>& ListParams() {
  // A worker that walks thousands of rows without changing anything waits once, at the first row,
  // and reads the rest from its own copy.
  if (StillHolds(view.listAt)) return view.params;
  CallOnGui([&known = view] {
    // The generation is noted on the GUI thread together with the data, so no change can slip
    // between the two. Without a window or list the empty answer is kept as well.
    known.listAt = GuiGeneration();
    known.params.clear();
    MainWindow* window = Window();
    if (window == nullptr || window->Rows() == nullptr) return;
    const int32_t count = window->Rows()->Count();
    known.params.reserve(static_cast<size_t>(count));
    for (int32_t row = 0; row < count; ++row) known.params.push_back(window->Rows()->Param(row));
  });
  return view.params;
}

// Off the GUI thread: which tree items are expanded, asked again only when it
// may have changed, so that taking the state of thousands of folders is one wait.
const std::unordered_set<uintptr_t>& ExpandedItems() {
  // Works as ListParams does, with a set in place of a vector, so that each later question is one
  // lookup.
  if (StillHolds(view.treeAt)) return view.expanded;
  CallOnGui([&known = view] {
    known.treeAt = GuiGeneration();
    known.expanded.clear();
    // The window finishes a pending tree fill before it collects the handles, so folders inserted
    // just before are counted in.
    if (MainWindow* window = Window()) window->TakeExpandedHandles(&known.expanded);
  });
  return view.expanded;
}

// Off the GUI thread: the window's geometry, asked again only when it may have changed.
const WorkerView& WindowShape() {
  // The three measures are fetched together and share one generation, so asking for the client
  // size and then the status bar height costs one wait. Without a window they are all 0.
  if (StillHolds(view.shapeAt)) return view;
  CallOnGui([&known = view] {
    known.shapeAt = GuiGeneration();
    MainWindow* window = Window();
    known.client = window != nullptr ? window->Client()->size() : QSize(0, 0);
    known.statusHeight = window != nullptr ? window->StatusHeight() : 0;
    known.edgeHeight =
        window != nullptr ? window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window) : 0;
  });
  return view;
}

// ---- creation
void CreateStatusBar() {
  // Waited for, like the two creations below, so that the widget exists when the caller goes on to
  // use it.
  CallOnGui([] {
    if (MainWindow* window = Window()) window->CreateStatusBar();
  });
}

void CreateFolderTree() {
  CallOnGui([] {
    if (MainWindow* window = Window()) window->CreateFolderTree();
  });
}

void CreateContentList() {
  // The counter starts over with the new, empty list; ListInsertRow would otherwise clamp against
  // rows of an earlier one.
  listRows = 0;
  CallOnGui([] {
    if (MainWindow* window = Window()) window->CreateContentList();
  });
}

// ---- tree
void TreeDeleteAll() {
  CallOnGui([] {
    {
      // The lock covers the handle table alone and is released before the window clears its tree.
      // That clearing can raise a notification whose handler may insert items, and TreeInsert
      // takes this same mutex, which cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(treeMutex);
      StaleAllTreeHandles(treeHandles);
    }
    if (MainWindow* window = Window()) window->TreeDeleteAll();
  });
}

// Gives the item its handle at once, on the calling thread, and creates the item itself later if
// the caller is a worker. The handle can be used as a parent straight away, because the insertions
// are carried out in the order they were queued.
TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
  const auto parentHandle = reinterpret_cast<uintptr_t>(parent);
  uintptr_t handle = 0;
  {
    std::lock_guard<std::mutex> lock(treeMutex);
    // A parent of 0 means top level. A parent whose handle has gone stale, say after
    // TreeDeleteAll, gives nullptr, and no handle is used up.
    if (parentHandle != 0 && !IsLiveTreeHandle(treeHandles, parentHandle)) return nullptr;
    handle = NewTreeHandle(treeHandles);
  }
  if (!IsGuiThread()) {
    // By position: the unused row, param as the item data, the text, then the new item's handle
    // and its parent's.
    QueueWindowChange({WindowCall(), Change::TreeInsert, 0, param, Text(text), handle, parentHandle});
    return reinterpret_cast<TreeItem>(handle);
  }
  OnWindow([parentHandle, handle, name = Text(text), param](MainWindow* window) {
    window->TreeInsert(parentHandle, handle, name, param);
  });
  return reinterpret_cast<TreeItem>(handle);
}

void TreeSetEdited(TreeItem item, int32_t edited) {
  OnWindow([handle = reinterpret_cast<uintptr_t>(item), edited](MainWindow* window) {
    window->TreeSetEdited(handle, edited);
  });
}

// From a worker the number travels in the row field, where Apply looks for it.
void TreeSetNumber(TreeItem item, int32_t number) {
  if (!IsGuiThread())
    return QueueWindowChange({WindowCall(), Change::TreeNumber, number, 0, QString(), reinterpret_cast<uintptr_t>(item)});
  OnWindow([handle = reinterpret_cast<uintptr_t>(item), number](MainWindow* window) {
    window->TreeSetNumber(handle, number);
  });
}

void TreeExpand(TreeItem item) {
  OnWindow([handle = reinterpret_cast<uintptr_t>(item)](MainWindow* window) { window->TreeExpand(handle); });
}

// A worker's question is answered from its snapshot of expanded items, so an unknown handle simply
// counts as collapsed.
int32_t TreeIsExpanded(TreeItem item) {
  if (!IsGuiThread()) return ExpandedItems().count(reinterpret_cast<uintptr_t>(item)) != 0 ? 1 : 0;
  return CallOnGui([handle = reinterpret_cast<uintptr_t>(item)] {
    MainWindow* window = Window();
    return window != nullptr ? window->TreeIsExpanded(handle) : 0;
  });
}

// Waited for, since the window raises the selection notification before it returns and the caller
// may rely on its effects.
void TreeSelect(TreeItem item) {
  CallOnGui([handle = reinterpret_cast<uintptr_t>(item)] {
    if (MainWindow* window = Window()) window->TreeSelect(handle);
  });
}

int32_t TreeItemParam(TreeItem item) {
  return CallOnGui([handle = reinterpret_cast<uintptr_t>(item)] {
    MainWindow* window = Window();
    return window != nullptr ? window->TreeParam(handle) : 0;
  });
}

int32_t TreeCount() {
  if (!IsGuiThread()) {
    // Every live handle is an item once the calls queued so far are carried out.
    std::lock_guard<std::mutex> lock(treeMutex);
    // Handles are consecutive, so the live ones are a difference: with firstLive at 101 and next
    // at 104 there are three.
    return static_cast<int32_t>(treeHandles.next - treeHandles.firstLive);
  }
  return CallOnGui([] {
    MainWindow* window = Window();
    return window != nullptr ? window->TreeCount() : 0;
  });
}

void TreeArrange(const TreeItem* items, const int32_t* params, int32_t count) {
  // Waited for: the selection it clears raises the notification before it returns.
  CallOnGui([items, params, count] {
    // A TreeItem is a handle number kept in a pointer, so the array is read as numbers without
    // copying. The caller's arrays stay valid because the caller is waiting.
    if (MainWindow* window = Window())
      window->TreeArrange(reinterpret_cast<const uintptr_t*>(items), params, count);
  });
}

// ---- list
int32_t ListRowCount() {
  // Rows still queued are counted too: while anything is queued StillHolds fails, and the list is
  // asked again.
  if (!IsGuiThread()) return static_cast<int32_t>(ListParams().size());
  return CallOnGui([] {
    MainWindow* window = Window();
    return window != nullptr && window->Rows() != nullptr ? window->Rows()->Count() : 0;
  });
}

int32_t ListSelectedCount() {
  return CallOnGui([] {
    MainWindow* window = Window();
    return window != nullptr ? window->SelectedCount() : 0;
  });
}

int32_t ListSelectionMark() {
  return CallOnGui([] {
    MainWindow* window = Window();
    if (window == nullptr || window->List() == nullptr) return -1;
    const int32_t mark = window->List()->selectionMark;
    // A mark left over from a longer list is not handed out: mark 7 with five rows gives -1. The
    // list and its model are created together, so testing List() covers Rows().
    return mark < window->Rows()->Count() ? mark : -1;
  });
}

uint32_t ListRowState(int32_t row, uint32_t mask) {
  return CallOnGui([row, mask] {
    MainWindow* window = Window();
    return window != nullptr ? window->RowState(row, mask) : 0u;
  });
}

void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
  CallOnGui([row, state, mask] {
    if (MainWindow* window = Window()) window->SetRowState(row, state, mask);
  });
}

int32_t ListRowParam(int32_t row) {
  if (!IsGuiThread()) {
    const std::vector<int32_t>& params = ListParams();
    // An unknown row gives 0 here, as ListModel::Param does on the GUI thread.
    return row >= 0 && row < static_cast<int32_t>(params.size()) ? params[static_cast<size_t>(row)] : 0;
  }
  return CallOnGui([row] {
    MainWindow* window = Window();
    return window != nullptr && window->Rows() != nullptr ? window->Rows()->Param(row) : 0;
  });
}

void ListSetRowParam(int32_t row, int32_t param) {
  OnWindow([row, param](MainWindow* window) {
    if (window->Rows() != nullptr) window->Rows()->SetParam(row, param);
  });
}

void ListDeleteAll() {
  // The counter runs ahead of the visible list: the clearing may still be queued while the next
  // insertion is already answered with row 0.
  listRows = 0;
  OnWindow([](MainWindow* window) {
    if (window->Rows() == nullptr) return;
    window->Rows()->DeleteAll();
    // The mark names a row, so it goes with the rows.
    window->List()->selectionMark = -1;
  });
}

int32_t ListInsertRow(int32_t row, const char16_t* text, int32_t param) {
  // Predicts the row the model will use when the insertion is carried out. With three rows
  // counted, a request for row 100 gives 3, and the count becomes 4. ListModel::Insert clamps in
  // the same way, so the two agree as long as rows are added and cleared through these calls.
  const int32_t at = std::clamp(row, 0, listRows.load(std::memory_order_relaxed));
  listRows.fetch_add(1, std::memory_order_relaxed);
  if (!IsGuiThread()) {
    QueueWindowChange({WindowCall(), Change::ListInsert, at, param, Text(text)});
    return at;
  }
  OnWindow([at, name = Text(text), param](MainWindow* window) mutable {
    if (window->Rows() != nullptr) window->Rows()->Insert(at, std::move(name), param);
  });
  return at;
}

void ListSetText(int32_t row, int32_t column, const char16_t* text) {
  if (!IsGuiThread()) return QueueWindowChange({WindowCall(), Change::ListText, row, column, Text(text)});
  OnWindow([row, column, value = Text(text)](MainWindow* window) mutable {
    if (window->Rows() != nullptr) window->Rows()->SetText(row, column, std::move(value));
  });
}

// Must match ListModel::columnCount and the four texts kept per row.
int32_t ListColumnCount() { return 4; }

void ListSetRowLook(int32_t row, int32_t look) {
  OnWindow([row, look](MainWindow* window) {
    if (window->Rows() != nullptr) window->Rows()->SetLook(row, look);
  });
}

void ListEnsureVisible(int32_t row) {
  OnWindow([row](MainWindow* window) { window->EnsureVisible(row); });
}

int32_t ListTopRow() {
  return CallOnGui([] {
    MainWindow* window = Window();
    if (window == nullptr || window->List() == nullptr) return 0;
    // A fill may still be open, and the view has no valid rows to look up until it ends.
    window->Settle();
    // The point is in the viewport's coordinates, so this finds the topmost visible row, even one
    // partly scrolled away.
    const QModelIndex top = window->List()->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
  });
}

int32_t ListRowsPerPage() {
  return CallOnGui([] {
    MainWindow* window = Window();
    if (window == nullptr || window->List() == nullptr || window->Rows() == nullptr) return 0;
    window->Settle();
    ContentList* list = window->List();
    const QModelIndex top = list->indexAt(QPoint(0, 0));
    // An empty list has no row to measure, so the font's height stands in.
    const int rowHeight = top.isValid() ? list->visualRect(top).height() : list->fontMetrics().height();
    // Only whole rows count: 400 pixels at 18 each give 22. The lower bound of 1 keeps the
    // division from failing.
    return list->viewport()->height() / std::max(1, rowHeight);
  });
}

int32_t ListClientWidth() {
  return CallOnGui([] {
    MainWindow* window = Window();
    if (window == nullptr || window->List() == nullptr) return 0;
    window->Settle();
    return window->List()->ClientWidth();
  });
}

void ListSetColumnWidth(int32_t column, int32_t width) {
  OnWindow([column, width](MainWindow* window) { window->SetColumnWidth(column, width); });
}

// ---- status bar
void StatusSetParts(int32_t count, const int32_t* rightEdges) {
  // Copied before queueing, as the caller's array may be gone by then. A negative count gives no
  // parts.
  std::vector<int32_t> edges(rightEdges, rightEdges + std::max(0, count));
  OnWindow([edges = std::move(edges)](MainWindow* window) { window->SetStatusParts(edges); });
}

void StatusSetText(int32_t part, const char16_t* text) {
  OnWindow([part, value = Text(text)](MainWindow* window) { window->SetStatusText(part, value); });
}

int32_t StatusTextWidth(const char16_t* text) {
  return CallOnGui([value = Text(text)] {
    MainWindow* window = Window();
    return window != nullptr ? window->StatusTextWidth(value) : 0;
  });
}

void SetWindowTitle(const char16_t* text) {
  OnWindow([value = Text(text)](MainWindow* window) { window->setWindowTitle(value); });
}

int32_t StatusBarHeight() {
  if (!IsGuiThread()) return WindowShape().statusHeight;
  return CallOnGui([] {
    MainWindow* window = Window();
    return window != nullptr ? window->StatusHeight() : 0;
  });
}

void StatusDock(uint32_t width, uint32_t height) {
  OnWindow([width, height](MainWindow* window) {
    window->DockStatus(static_cast<int32_t>(width), static_cast<int32_t>(height));
  });
}

void StatusShow() {
  OnWindow([](MainWindow* window) {
    if (window->Status() != nullptr) window->Status()->show();
  });
}

// ---- geometry
void ClientSize(int32_t* width, int32_t* height) {
  if (!IsGuiThread()) {
    // Both sizes come from one snapshot, so width and height belong together.
    const WorkerView& shape = WindowShape();
    *width = shape.client.width();
    *height = shape.client.height();
    return;
  }
  const QSize size = CallOnGui([] {
    MainWindow* window = Window();
    return window != nullptr ? window->Client()->size() : QSize(0, 0);
  });
  *width = size.width();
  *height = size.height();
}

int32_t EdgeHeight() {
  if (!IsGuiThread()) return WindowShape().edgeHeight;
  return CallOnGui([] {
    MainWindow* window = Window();
    return window != nullptr ? window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window)
                             : 0;
  });
}

void MoveTree(int32_t x, int32_t y, int32_t width, int32_t height) {
  OnWindow([=](MainWindow* window) {
    if (window->Tree() != nullptr) window->Tree()->setGeometry(x, y, width, height);
  });
}

void MoveList(int32_t x, int32_t y, int32_t width, int32_t height) {
  OnWindow([=](MainWindow* window) {
    if (window->List() != nullptr) window->List()->setGeometry(x, y, width, height);
  });
}

// ---- menu
void MenuSetEnabled(int32_t command, int32_t enabled) {
  OnWindow([command, enabled](MainWindow* window) { window->SetCommandEnabled(command, enabled != 0); });
}

void MenuRedraw() {
  OnWindow([](MainWindow* window) { window->menuBar()->update(); });
}

// ---- boxes, picker, focus, keys
int32_t ShowMessage(const char16_t* text, uint32_t style) {
  return CallOnGui([message = Text(text), style] {
    MainWindow* window = Window();
    // With no window nobody can be asked, so the answer is the one that closing the box would
    // give.
    if (window == nullptr) return ButtonsOf(style).dismissed;
    return window->ShowMessage(message, style);
  });
}

int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
  // Emptied before anything can fail, so a cancelled or failed choice leaves an empty path and not
  // the previous one.
  result[0] = 0;
  const QString chosen = CallOnGui([heading = Text(title)] {
    MainWindow* window = Window();
    return window != nullptr ? window->BrowseForFolder(heading) : QString();
  });
  if (chosen.isEmpty()) return 0;
  // The path goes through its file-system bytes and DecodeNameInto, not straight from the QString,
  // so that it has the form this decoder gives to names.
  const QByteArray bytes = QFile::encodeName(chosen);
  if (!DecodeNameInto(bytes.constData(), static_cast<size_t>(bytes.size()), result, kMaxPath)) {
    result[0] = 0;
    return 0;
  }
  return 1;
}

namespace {
// A picked file's path in result; 0 when none was picked or it does not fit.
int32_t TakePickedPath(const QString& chosen, char16_t* result) {
  result[0] = 0;
  if (chosen.isEmpty()) return 0;
  const QByteArray bytes = QFile::encodeName(chosen);
  // A path the decoder does not take counts as no choice. Whatever part of it was written is cut
  // off again.
  if (!DecodeNameInto(bytes.constData(), static_cast<size_t>(bytes.size()), result, kMaxPath)) {
    result[0] = 0;
    return 0;
  }
  return 1;
}
}  // namespace

int32_t BrowseForSaveFile(char16_t* result, const char16_t* title, const char16_t* suggestedName) {
  // The picker runs on the GUI thread; the conversion in TakePickedPath is done back on the
  // caller's thread.
  return TakePickedPath(CallOnGui([heading = Text(title), name = Text(suggestedName)] {
                          MainWindow* window = Window();
                          return window != nullptr ? window->BrowseForFile(heading, true, name) : QString();
                        }),
                        result);
}

int32_t BrowseForOpenFile(char16_t* result, const char16_t* title) {
  return TakePickedPath(CallOnGui([heading = Text(title)] {
                          MainWindow* window = Window();
                          return window != nullptr ? window->BrowseForFile(heading, false, QString()) : QString();
                        }),
                        result);
}

int32_t ShowPlaylistDialog(PlaylistForm* form) {
  // The window writes straight into the caller's form, which may sit on a worker's stack, because
  // the caller waits until the dialog is closed. The sort options below work the same way.
  return CallOnGui([form] {
    MainWindow* window = Window();
    return window != nullptr && window->EditPlaylistOptions(form) ? 1 : 0;
  });
}

int32_t ShowSortOptionsDialog(SortOptionsForm* form) {
  return CallOnGui([form] {
    MainWindow* window = Window();
    return window != nullptr && window->EditSortOptions(form) ? 1 : 0;
  });
}

void FocusTree() {
  CallOnGui([] {
    MainWindow* window = Window();
    if (window != nullptr && window->Tree() != nullptr) window->Tree()->setFocus(Qt::OtherFocusReason);
  });
}

void FocusList() {
  // The list reports its new focus (kListSetFocus) while this runs.
  CallOnGui([] {
    MainWindow* window = Window();
    if (window != nullptr && window->List() != nullptr) window->List()->setFocus(Qt::OtherFocusReason);
  });
}

int32_t IsAltDown() {
  return CallOnGui([] {
    MainWindow* window = Window();
    Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    // While the list is reporting a key, the modifiers that came with that key count. The keyboard
    // itself may have changed by the time the event is handled, for example when Alt has already
    // been released.
    if (window != nullptr && window->List() != nullptr && window->List()->reportingKey)
      modifiers = window->List()->reportedModifiers;
    return (modifiers & Qt::AltModifier) ? 1 : 0;
  });
}

// ---- threads
void CallOnUiThread(void (*call)(void* context), void* context) {
  // context need only live until this returns, as the caller waits for the call to finish.
  CallOnGui([call, context] { call(context); });
}

int32_t IsPaintingThread() { return IsGuiThread() ? 1 : 0; }

// ---- main window messages
void PostLoadMessage() {
  // Goes through Qt's event queue and so runs later even when posted from the GUI thread itself.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        // Looked up on arrival, as the window may be gone by then.
        if (Window() != nullptr) OnLoadMessage();
      },
      Qt::QueuedConnection);
}

void PostQuit() {
  // Posted and not waited for: CloseAndQuit waits for all workers, and a worker waiting for it in
  // turn would hold up both.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        if (MainWindow* window = Window()) window->CloseAndQuit();
      },
      Qt::QueuedConnection);
}

// ---- processes
int32_t StartProcess(const char16_t* const* arguments, int32_t count) {
  // The first argument is the program, so an empty list has nothing to start.
  if (count <= 0) return 0;
  QStringList rest;
  for (int32_t i = 1; i < count; ++i) rest.append(Text(arguments[i]));
  const QString program = Text(arguments[0]);
  // The arguments are passed as a list and not through a shell, so blanks in a path need no
  // quoting. The references are good because this call waits.
  return CallOnGui([&program, &rest] { return QProcess::startDetached(program, rest) ? 1 : 0; });
}

// The entries must stay in the order WidgetServices declares its members, as C++ demands of
// designated initialisers. An entry left out would still compile and be null if it is a plain
// function pointer.
const WidgetServices qtWidgets = {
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
    .ProgressCreate = qelvo_qt::ProgressCreate,
    .ProgressMove = qelvo_qt::ProgressMove,
    .ProgressSetStep = qelvo_qt::ProgressSetStep,
    .ProgressSetRange = qelvo_qt::ProgressSetRange,
    .ProgressSetPos = qelvo_qt::ProgressSetPos,
    .ProgressStep = qelvo_qt::ProgressStep,
    .ProgressDestroy = qelvo_qt::ProgressDestroy,
    .MenuSetEnabled = MenuSetEnabled,
    .MenuRedraw = MenuRedraw,
    .ShowMessage = ShowMessage,
    .BrowseForFolder = BrowseForFolder,
    .ShowSortOptionsDialog = ShowSortOptionsDialog,
    .ShowPlaylistDialog = ShowPlaylistDialog,
    .BrowseForSaveFile = BrowseForSaveFile,
    .BrowseForOpenFile = BrowseForOpenFile,
    .FocusTree = FocusTree,
    .FocusList = FocusList,
    .IsAltDown = IsAltDown,
    .StartWorker = RegistryStartWorker,
    .WaitForWorker = RegistryWaitForWorker,
    .ReleaseWorker = RegistryReleaseWorker,
    .StartDetachedWorker = RegistryStartDetachedWorker,
    .CallOnUiThread = CallOnUiThread,
    .IsPaintingThread = IsPaintingThread,
    .WorkerTakeOneMessage = qelvo_qt::WorkerTakeOneMessage,
    .PostLoadMessage = PostLoadMessage,
    .PostQuit = PostQuit,
    .StartProcess = StartProcess,
};
}  // namespace

void qelvo_qt::InstallQtWidgets() {
  // The table is a static constant, so the address handed over stays good for the whole run.
  InstallWidgets(&qtWidgets);
  InstallWorkerHooks(&qtWorkerHooks);
}
