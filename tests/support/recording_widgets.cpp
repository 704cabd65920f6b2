// The recording double behind the widgets port.
#include "support/recording_widgets.h"

#include <map>
#include <mutex>

#include "platform/name_codec.h"

namespace {
// The services that do the real work. The recording functions call through it without a check, so
// it must be set for as long as they are installed.
const WidgetServices* wrapped = nullptr;
// Guards calls and itemNumbers, as calls may come from worker threads too. It can't be locked
// twice by one thread, so lines are put together, Item included, before Record takes it.
std::mutex recordMutex;
std::vector<std::string> calls;
// Handles differ from run to run; numbers in order of insertion make lines that a test can
// compare.
std::map<TreeItem, int32_t> itemNumbers;  // each item the tree gave, numbered from 1 in order

// Takes 64 bits so that signed and unsigned 32-bit values both keep their value: a mask with all
// bits set prints as 4294967295, not -1.
std::string N(int64_t number) { return std::to_string(number); }

// The function's name and its arguments, a blank between each.
template <typename... Parts>
std::string Line(const char* name, const Parts&... parts) {
  // The parts are added from left to right: "ListSetRowParam" with 3 and 7 gives "ListSetRowParam
  // 3 7". RecordedCalls by name relies on the blank right after the name.
  std::string line = name;
  ((line += ' ', line += parts), ...);
  return line;
}

void Record(std::string line) {
  std::lock_guard<std::mutex> lock(recordMutex);
  calls.push_back(std::move(line));
}

void NoteItem(TreeItem item) {
  std::lock_guard<std::mutex> lock(recordMutex);
  // An item already known keeps its first number, as emplace doesn't overwrite. A failed insertion
  // gives null and uses up no number.
  if (item != nullptr) itemNumbers.emplace(item, static_cast<int32_t>(itemNumbers.size()) + 1);
}

void ForgetItems() {
  std::lock_guard<std::mutex> lock(recordMutex);
  itemNumbers.clear();
}

// "t<n>" for the n-th item inserted since the tree was last emptied, "t?" for one it never gave.
std::string Item(TreeItem item) {
  // Answered before the lock, as null never gets a number.
  if (item == nullptr) return "null";
  std::lock_guard<std::mutex> lock(recordMutex);
  const auto found = itemNumbers.find(item);
  return found == itemNumbers.end() ? "t?" : "t" + std::to_string(found->second);
}

// Texts stand in quotes and a null pointer doesn't, so null, an empty text and the text "null" can
// be told apart in a line.
std::string Text(const char16_t* text) {
  return text == nullptr ? "null" : "\"" + EncodeName(std::u16string_view(text)) + "\"";
}

// Gives "[1 2 3]", or "[]" for a count of 0, in which case the pointer isn't read.
std::string Numbers(const int32_t* numbers, int32_t count) {
  std::string line = "[";
  for (int32_t i = 0; i < count; ++i) line += (i > 0 ? " " : "") + std::to_string(numbers[i]);
  return line + "]";
}

// As Numbers, with each text in quotes; a null element shows as null.
std::string Texts(const char16_t* const* texts, int32_t count) {
  std::string line = "[";
  for (int32_t i = 0; i < count; ++i) line += (i > 0 ? " " : "") + Text(texts[i]);
  return line + "]";
}

namespace recording {
  // Calls without an answer are recorded before they are passed on, so their line stands ahead of
  // any that the wrapped call brings about. Calls with an answer have to be recorded afterwards,
  // with " -> " and the answer at the end.
  void CreateStatusBar() {
    Record(Line("CreateStatusBar"));
    wrapped->CreateStatusBar();
  }

  void CreateFolderTree() {
    Record(Line("CreateFolderTree"));
    wrapped->CreateFolderTree();
  }

  void CreateContentList() {
    Record(Line("CreateContentList"));
    wrapped->CreateContentList();
  }

  void TreeDeleteAll() {
    Record(Line("TreeDeleteAll"));
    // Numbering starts again at t1 with the emptied tree. Without this, a handle the tree gives
    // out a second time would show its old number.
    ForgetItems();
    wrapped->TreeDeleteAll();
  }

  TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
    const TreeItem answer = wrapped->TreeInsert(parent, text, param);
    // Has to come before the line is built, or the new item would show as "t?". The first
    // insertion under a null parent reads like: TreeInsert null "Music" 4 -> t1.
    NoteItem(answer);
    Record(Line("TreeInsert", Item(parent), Text(text), N(param)) + " -> " + Item(answer));
    return answer;
  }

  void TreeSetNumber(TreeItem item, int32_t number) {
    Record(Line("TreeSetNumber", Item(item), N(number)));
    wrapped->TreeSetNumber(item, number);
  }

  void TreeSetEdited(TreeItem item, int32_t edited) {
    Record(Line("TreeSetEdited", Item(item), N(edited)));
    wrapped->TreeSetEdited(item, edited);
  }

  void TreeExpand(TreeItem item) {
    Record(Line("TreeExpand", Item(item)));
    wrapped->TreeExpand(item);
  }

  // Queries are recorded as well, so a test sees what was asked and which answer the caller went
  // on with.
  int32_t TreeIsExpanded(TreeItem item) {
    const int32_t answer = wrapped->TreeIsExpanded(item);
    Record(Line("TreeIsExpanded", Item(item)) + " -> " + N(answer));
    return answer;
  }

  void TreeSelect(TreeItem item) {
    Record(Line("TreeSelect", Item(item)));
    wrapped->TreeSelect(item);
  }

  int32_t TreeItemParam(TreeItem item) {
    const int32_t answer = wrapped->TreeItemParam(item);
    Record(Line("TreeItemParam", Item(item)) + " -> " + N(answer));
    return answer;
  }

  int32_t TreeCount() {
    const int32_t answer = wrapped->TreeCount();
    Record(Line("TreeCount") + " -> " + N(answer));
    return answer;
  }

  void TreeArrange(const TreeItem* items, const int32_t* params, int32_t count) {
    // Items are written by number in the order given, followed by their params, as in "TreeArrange
    // [t2 t1] [5 3]". The count isn't written, since the length of the lists shows it.
    std::string order = "[";
    for (int32_t i = 0; i < count; ++i) order += (i > 0 ? " " : "") + Item(items[i]);
    Record(Line("TreeArrange", order + "]", Numbers(params, count)));
    wrapped->TreeArrange(items, params, count);
  }

  int32_t ListRowCount() {
    const int32_t answer = wrapped->ListRowCount();
    Record(Line("ListRowCount") + " -> " + N(answer));
    return answer;
  }

  int32_t ListSelectedCount() {
    const int32_t answer = wrapped->ListSelectedCount();
    Record(Line("ListSelectedCount") + " -> " + N(answer));
    return answer;
  }

  int32_t ListSelectionMark() {
    const int32_t answer = wrapped->ListSelectionMark();
    Record(Line("ListSelectionMark") + " -> " + N(answer));
    return answer;
  }

  // State bits and mask are written as decimal numbers, so a test has to compare with the decimal
  // value of the flags.
  uint32_t ListRowState(int32_t row, uint32_t mask) {
    const uint32_t answer = wrapped->ListRowState(row, mask);
    Record(Line("ListRowState", N(row), N(mask)) + " -> " + N(answer));
    return answer;
  }

  void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
    Record(Line("ListSetRowState", N(row), N(state), N(mask)));
    wrapped->ListSetRowState(row, state, mask);
  }

  int32_t ListRowParam(int32_t row) {
    const int32_t answer = wrapped->ListRowParam(row);
    Record(Line("ListRowParam", N(row)) + " -> " + N(answer));
    return answer;
  }

  void ListSetRowParam(int32_t row, int32_t param) {
    Record(Line("ListSetRowParam", N(row), N(param)));
    wrapped->ListSetRowParam(row, param);
  }

  void ListDeleteAll() {
    Record(Line("ListDeleteAll"));
    wrapped->ListDeleteAll();
  }

  // Shows both the row asked for and the row answered, which need not be the same.
  int32_t ListInsertRow(int32_t row, const char16_t* text, int32_t param) {
    const int32_t answer = wrapped->ListInsertRow(row, text, param);
    Record(Line("ListInsertRow", N(row), Text(text), N(param)) + " -> " + N(answer));
    return answer;
  }

  // Row and column come first and the text last, so a test can look up one cell by "ListSetText 2
  // 1".
  void ListSetText(int32_t row, int32_t column, const char16_t* text) {
    Record(Line("ListSetText", N(row), N(column), Text(text)));
    wrapped->ListSetText(row, column, text);
  }

  void ListEnsureVisible(int32_t row) {
    Record(Line("ListEnsureVisible", N(row)));
    wrapped->ListEnsureVisible(row);
  }

  int32_t ListTopRow() {
    const int32_t answer = wrapped->ListTopRow();
    Record(Line("ListTopRow") + " -> " + N(answer));
    return answer;
  }

  int32_t ListRowsPerPage() {
    const int32_t answer = wrapped->ListRowsPerPage();
    Record(Line("ListRowsPerPage") + " -> " + N(answer));
    return answer;
  }

  int32_t ListClientWidth() {
    const int32_t answer = wrapped->ListClientWidth();
    Record(Line("ListClientWidth") + " -> " + N(answer));
    return answer;
  }

  void ListSetColumnWidth(int32_t column, int32_t width) {
    Record(Line("ListSetColumnWidth", N(column), N(width)));
    wrapped->ListSetColumnWidth(column, width);
  }

  int32_t ListColumnCount() {
    const int32_t answer = wrapped->ListColumnCount();
    Record(Line("ListColumnCount") + " -> " + N(answer));
    return answer;
  }

  void ListSetRowLook(int32_t row, int32_t look) {
    Record(Line("ListSetRowLook", N(row), N(look)));
    wrapped->ListSetRowLook(row, look);
  }

  // rightEdges must hold count values, as all are read for the line: two parts give, for instance,
  // "StatusSetParts 2 [100 300]".
  void StatusSetParts(int32_t count, const int32_t* rightEdges) {
    Record(Line("StatusSetParts", N(count), Numbers(rightEdges, count)));
    wrapped->StatusSetParts(count, rightEdges);
  }

  void StatusSetText(int32_t part, const char16_t* text) {
    Record(Line("StatusSetText", N(part), Text(text)));
    wrapped->StatusSetText(part, text);
  }

  // The width comes from the wrapped services, so the number in the line depends on what they
  // measure.
  int32_t StatusTextWidth(const char16_t* text) {
    const int32_t answer = wrapped->StatusTextWidth(text);
    Record(Line("StatusTextWidth", Text(text)) + " -> " + N(answer));
    return answer;
  }

  int32_t StatusBarHeight() {
    const int32_t answer = wrapped->StatusBarHeight();
    Record(Line("StatusBarHeight") + " -> " + N(answer));
    return answer;
  }

  void StatusDock(uint32_t width, uint32_t height) {
    Record(Line("StatusDock", N(width), N(height)));
    wrapped->StatusDock(width, height);
  }

  void StatusShow() {
    Record(Line("StatusShow"));
    wrapped->StatusShow();
  }

  void SetWindowTitle(const char16_t* text) {
    Record(Line("SetWindowTitle", Text(text)));
    wrapped->SetWindowTitle(text);
  }

  // The sizes come back through the pointers, so the wrapped call has to run before the line is
  // made. Both pointers must be valid, since they are read here again.
  void ClientSize(int32_t* width, int32_t* height) {
    wrapped->ClientSize(width, height);
    Record(Line("ClientSize") + " -> " + N(*width) + " " + N(*height));
  }

  int32_t EdgeHeight() {
    const int32_t answer = wrapped->EdgeHeight();
    Record(Line("EdgeHeight") + " -> " + N(answer));
    return answer;
  }

  void MoveTree(int32_t x, int32_t y, int32_t width, int32_t height) {
    Record(Line("MoveTree", N(x), N(y), N(width), N(height)));
    wrapped->MoveTree(x, y, width, height);
  }

  void MoveList(int32_t x, int32_t y, int32_t width, int32_t height) {
    Record(Line("MoveList", N(x), N(y), N(width), N(height)));
    wrapped->MoveList(x, y, width, height);
  }

  // A bar is written as its own number, not renumbered as tree items are; the later Progress lines
  // name it by the value answered here.
  ProgressBar ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
    const ProgressBar answer = wrapped->ProgressCreate(x, y, width, height);
    Record(Line("ProgressCreate", N(x), N(y), N(width), N(height)) + " -> " + N(answer));
    return answer;
  }

  void ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
    Record(Line("ProgressMove", N(bar), N(x), N(y), N(width), N(height)));
    wrapped->ProgressMove(bar, x, y, width, height);
  }

  void ProgressSetStep(ProgressBar bar, int32_t step) {
    Record(Line("ProgressSetStep", N(bar), N(step)));
    wrapped->ProgressSetStep(bar, step);
  }

  void ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
    Record(Line("ProgressSetRange", N(bar), N(minimum), N(maximum)));
    wrapped->ProgressSetRange(bar, minimum, maximum);
  }

  void ProgressSetPos(ProgressBar bar, int32_t position) {
    Record(Line("ProgressSetPos", N(bar), N(position)));
    wrapped->ProgressSetPos(bar, position);
  }

  // The line carries only the bar; how far it moves was settled by the last ProgressSetStep.
  void ProgressStep(ProgressBar bar) {
    Record(Line("ProgressStep", N(bar)));
    wrapped->ProgressStep(bar);
  }

  void ProgressDestroy(ProgressBar bar) {
    Record(Line("ProgressDestroy", N(bar)));
    wrapped->ProgressDestroy(bar);
  }

  void MenuSetEnabled(int32_t command, int32_t enabled) {
    Record(Line("MenuSetEnabled", N(command), N(enabled)));
    wrapped->MenuSetEnabled(command, enabled);
  }

  void MenuRedraw() {
    Record(Line("MenuRedraw"));
    wrapped->MenuRedraw();
  }

  // Recorded once the wrapped call has returned, so the line appears only after the message is
  // answered, behind anything recorded while it was open.
  int32_t ShowMessage(const char16_t* text, uint32_t style) {
    const int32_t answer = wrapped->ShowMessage(text, style);
    Record(Line("ShowMessage", Text(text), N(style)) + " -> " + N(answer));
    return answer;
  }

  // The line holds the title and the answer but not the folder written to result; a test that
  // needs the path has to look at result itself.
  int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
    const int32_t answer = wrapped->BrowseForFolder(result, title);
    Record(Line("BrowseForFolder", Text(title)) + " -> " + N(answer));
    return answer;
  }

  // What the form holds, before or after, isn't recorded, only the answer.
  int32_t ShowSortOptionsDialog(SortOptionsForm* form) {
    const int32_t answer = wrapped->ShowSortOptionsDialog(form);
    Record(Line("ShowSortOptionsDialog") + " -> " + N(answer));
    return answer;
  }

  int32_t ShowPlaylistDialog(PlaylistForm* form) {
    const int32_t answer = wrapped->ShowPlaylistDialog(form);
    Record(Line("ShowPlaylistDialog") + " -> " + N(answer));
    return answer;
  }

  // The suggested name is recorded next to the title, and shows as null when there is none. The
  // chosen path stays out of the line.
  int32_t BrowseForSaveFile(char16_t* result, const char16_t* title, const char16_t* suggestedName) {
    const int32_t answer = wrapped->BrowseForSaveFile(result, title, suggestedName);
    Record(Line("BrowseForSaveFile", Text(title), Text(suggestedName)) + " -> " + N(answer));
    return answer;
  }

  int32_t BrowseForOpenFile(char16_t* result, const char16_t* title) {
    const int32_t answer = wrapped->BrowseForOpenFile(result, title);
    Record(Line("BrowseForOpenFile", Text(title)) + " -> " + N(answer));
    return answer;
  }

  void FocusTree() {
    Record(Line("FocusTree"));
    wrapped->FocusTree();
  }

  void FocusList() {
    Record(Line("FocusList"));
    wrapped->FocusList();
  }

  int32_t IsAltDown() {
    const int32_t answer = wrapped->IsAltDown();
    Record(Line("IsAltDown") + " -> " + N(answer));
    return answer;
  }

  // Recorded after the start, because the line needs the outcome, so lines from the worker itself
  // may come before it. The handle shows as "worker" or "null", since its value would differ
  // between runs; the entry function is left out.
  WorkerHandle StartWorker(WorkerEntry entry, intptr_t parameter) {
    const WorkerHandle answer = wrapped->StartWorker(entry, parameter);
    Record(Line("StartWorker", N(parameter)) + " -> " + (answer != nullptr ? "worker" : "null"));
    return answer;
  }

  // Recorded before the wait, so whatever the worker still does during it comes later in the list.
  void WaitForWorker(WorkerHandle worker) {
    Record(Line("WaitForWorker"));
    wrapped->WaitForWorker(worker);
  }

  void ReleaseWorker(WorkerHandle worker) {
    Record(Line("ReleaseWorker"));
    wrapped->ReleaseWorker(worker);
  }

  // Recorded before the start, unlike StartWorker, so this line always precedes those of the
  // worker it starts.
  void StartDetachedWorker(WorkerEntry entry, intptr_t parameter) {
    Record(Line("StartDetachedWorker", N(parameter)));
    wrapped->StartDetachedWorker(entry, parameter);
  }

  // Record has let go of the lock by the time the call is passed on, so the function called may
  // use the recorded widgets itself. Neither the function nor its context is written.
  void CallOnUiThread(void (*call)(void* context), void* context) {
    Record(Line("CallOnUiThread"));
    wrapped->CallOnUiThread(call, context);
  }

  int32_t IsPaintingThread() {
    const int32_t answer = wrapped->IsPaintingThread();
    Record(Line("IsPaintingThread") + " -> " + N(answer));
    return answer;
  }

  void WorkerTakeOneMessage() {
    Record(Line("WorkerTakeOneMessage"));
    wrapped->WorkerTakeOneMessage();
  }

  void PostLoadMessage() {
    Record(Line("PostLoadMessage"));
    wrapped->PostLoadMessage();
  }

  void PostQuit() {
    Record(Line("PostQuit"));
    wrapped->PostQuit();
  }

  // The arguments stand in one bracket and are followed by the count, as in: StartProcess ["a"
  // "b"] 2 -> 1.
  int32_t StartProcess(const char16_t* const* arguments, int32_t count) {
    const int32_t answer = wrapped->StartProcess(arguments, count);
    Record(Line("StartProcess", Texts(arguments, count), N(count)) + " -> " + N(answer));
    return answer;
  }
}  // namespace recording

// Built in a lambda so that the using directive stays inside it. The recording functions carry the
// names of the fields they fill, and the fields must be listed in the order WidgetServices
// declares them. A service added to the port needs a function above and a line here, or its
// pointer stays null while recording.
const WidgetServices recordingWidgets = [] {
  using namespace recording;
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
      .ProgressCreate = ProgressCreate,
      .ProgressMove = ProgressMove,
      .ProgressSetStep = ProgressSetStep,
      .ProgressSetRange = ProgressSetRange,
      .ProgressSetPos = ProgressSetPos,
      .ProgressStep = ProgressStep,
      .ProgressDestroy = ProgressDestroy,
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
      .StartWorker = StartWorker,
      .WaitForWorker = WaitForWorker,
      .ReleaseWorker = ReleaseWorker,
      .StartDetachedWorker = StartDetachedWorker,
      .CallOnUiThread = CallOnUiThread,
      .IsPaintingThread = IsPaintingThread,
      .WorkerTakeOneMessage = WorkerTakeOneMessage,
      .PostLoadMessage = PostLoadMessage,
      .PostQuit = PostQuit,
      .StartProcess = StartProcess,
  };
}();
}  // namespace

// Starts with an empty record. wrapped must be set before the table is installed, as the first
// recorded call already goes through it. Pair each call with RemoveRecordingWidgets: wrapped has
// room for only one set of services to go back to.
void InstallRecordingWidgets() {
  ClearRecordedCalls();
  wrapped = widgetServices;
  InstallWidgets(&recordingWidgets);
}

// Puts back the services found at installation. A second call does nothing, because wrapped is
// null by then. The recorded lines stay and can still be read.
void RemoveRecordingWidgets() {
  if (wrapped != nullptr) InstallWidgets(wrapped);
  wrapped = nullptr;
}

// Returns a copy made under the lock, so the caller can go through it while other threads go on
// recording.
std::vector<std::string> RecordedCalls() {
  std::lock_guard<std::mutex> lock(recordMutex);
  return calls;
}

std::vector<std::string> RecordedCalls(const std::string& name) {
  std::lock_guard<std::mutex> lock(recordMutex);
  std::vector<std::string> found;
  // The name must be followed by a blank or the end of the line, so "TreeSet" doesn't find
  // "TreeSetNumber t1 5". Arguments may be part of the name: "TreeSetNumber t1" finds that line,
  // but not one for t12.
  for (const std::string& line : calls)
    if (line.compare(0, name.size(), name) == 0 && (line.size() == name.size() || line[name.size()] == ' '))
      found.push_back(line);
  return found;
}

// Forgets the item numbers too: items inserted before show as "t?" from here on, and the next one
// inserted becomes t1.
void ClearRecordedCalls() {
  std::lock_guard<std::mutex> lock(recordMutex);
  calls.clear();
  itemNumbers.clear();
}
