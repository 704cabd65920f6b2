// The recording double behind the widgets port.
#include "support/recording_widgets.h"

#include <map>
#include <mutex>

#include "platform/name_codec.h"

namespace {
const WidgetServices* wrapped = nullptr;
std::mutex recordMutex;
std::vector<std::string> calls;
std::map<TreeItem, int32_t> itemNumbers;  // each item the tree gave, numbered from 1 in order

void Record(std::string line) {
  std::lock_guard<std::mutex> lock(recordMutex);
  calls.push_back(std::move(line));
}

void NoteItem(TreeItem item) {
  std::lock_guard<std::mutex> lock(recordMutex);
  if (item != nullptr) itemNumbers.emplace(item, static_cast<int32_t>(itemNumbers.size()) + 1);
}

void ForgetItems() {
  std::lock_guard<std::mutex> lock(recordMutex);
  itemNumbers.clear();
}

// "t<n>" for the n-th item inserted since the tree was last emptied, "t?" for one it never gave.
std::string Item(TreeItem item) {
  if (item == nullptr) return "null";
  std::lock_guard<std::mutex> lock(recordMutex);
  const auto found = itemNumbers.find(item);
  return found == itemNumbers.end() ? "t?" : "t" + std::to_string(found->second);
}

std::string Text(const char16_t* text) {
  return text == nullptr ? "null" : "\"" + EncodeName(std::u16string_view(text)) + "\"";
}

std::string Numbers(const int32_t* numbers, int32_t count) {
  std::string line = "[";
  for (int32_t i = 0; i < count; ++i) line += (i > 0 ? " " : "") + std::to_string(numbers[i]);
  return line + "]";
}

std::string Texts(const char16_t* const* texts, int32_t count) {
  std::string line = "[";
  for (int32_t i = 0; i < count; ++i) line += (i > 0 ? " " : "") + Text(texts[i]);
  return line + "]";
}

namespace recording {
  void CreateStatusBar() {
    Record(std::string("CreateStatusBar"));
    wrapped->CreateStatusBar();
  }

  void CreateFolderTree() {
    Record(std::string("CreateFolderTree"));
    wrapped->CreateFolderTree();
  }

  void CreateContentList() {
    Record(std::string("CreateContentList"));
    wrapped->CreateContentList();
  }

  void TreeDeleteAll() {
    Record(std::string("TreeDeleteAll"));
    ForgetItems();
    wrapped->TreeDeleteAll();
  }

  TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
    const TreeItem answer = wrapped->TreeInsert(parent, text, param);
    NoteItem(answer);
    Record(std::string("TreeInsert") + " " + Item(parent) + " " + Text(text) + " " + std::to_string(param) + " -> " + Item(answer));
    return answer;
  }

  void TreeSetNumber(TreeItem item, int32_t number) {
    Record(std::string("TreeSetNumber") + " " + Item(item) + " " + std::to_string(number));
    wrapped->TreeSetNumber(item, number);
  }

  void TreeSetEdited(TreeItem item, int32_t edited) {
    Record(std::string("TreeSetEdited") + " " + Item(item) + " " + std::to_string(edited));
    wrapped->TreeSetEdited(item, edited);
  }

  void TreeExpand(TreeItem item) {
    Record(std::string("TreeExpand") + " " + Item(item));
    wrapped->TreeExpand(item);
  }

  int32_t TreeIsExpanded(TreeItem item) {
    const int32_t answer = wrapped->TreeIsExpanded(item);
    Record(std::string("TreeIsExpanded") + " " + Item(item) + " -> " + std::to_string(answer));
    return answer;
  }

  void TreeSelect(TreeItem item) {
    Record(std::string("TreeSelect") + " " + Item(item));
    wrapped->TreeSelect(item);
  }

  int32_t TreeItemParam(TreeItem item) {
    const int32_t answer = wrapped->TreeItemParam(item);
    Record(std::string("TreeItemParam") + " " + Item(item) + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t TreeCount() {
    const int32_t answer = wrapped->TreeCount();
    Record(std::string("TreeCount") + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t ListRowCount() {
    const int32_t answer = wrapped->ListRowCount();
    Record(std::string("ListRowCount") + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t ListSelectedCount() {
    const int32_t answer = wrapped->ListSelectedCount();
    Record(std::string("ListSelectedCount") + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t ListSelectionMark() {
    const int32_t answer = wrapped->ListSelectionMark();
    Record(std::string("ListSelectionMark") + " -> " + std::to_string(answer));
    return answer;
  }

  uint32_t ListRowState(int32_t row, uint32_t mask) {
    const uint32_t answer = wrapped->ListRowState(row, mask);
    Record(std::string("ListRowState") + " " + std::to_string(row) + " " + std::to_string(mask) + " -> " + std::to_string(answer));
    return answer;
  }

  void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
    Record(std::string("ListSetRowState") + " " + std::to_string(row) + " " + std::to_string(state) + " " + std::to_string(mask));
    wrapped->ListSetRowState(row, state, mask);
  }

  int32_t ListRowParam(int32_t row) {
    const int32_t answer = wrapped->ListRowParam(row);
    Record(std::string("ListRowParam") + " " + std::to_string(row) + " -> " + std::to_string(answer));
    return answer;
  }

  void ListSetRowParam(int32_t row, int32_t param) {
    Record(std::string("ListSetRowParam") + " " + std::to_string(row) + " " + std::to_string(param));
    wrapped->ListSetRowParam(row, param);
  }

  void ListDeleteAll() {
    Record(std::string("ListDeleteAll"));
    wrapped->ListDeleteAll();
  }

  int32_t ListInsertRow(int32_t row, const char16_t* text, int32_t param) {
    const int32_t answer = wrapped->ListInsertRow(row, text, param);
    Record(std::string("ListInsertRow") + " " + std::to_string(row) + " " + Text(text) + " " + std::to_string(param) + " -> " + std::to_string(answer));
    return answer;
  }

  void ListSetText(int32_t row, int32_t column, const char16_t* text) {
    Record(std::string("ListSetText") + " " + std::to_string(row) + " " + std::to_string(column) + " " + Text(text));
    wrapped->ListSetText(row, column, text);
  }

  void ListEnsureVisible(int32_t row) {
    Record(std::string("ListEnsureVisible") + " " + std::to_string(row));
    wrapped->ListEnsureVisible(row);
  }

  int32_t ListTopRow() {
    const int32_t answer = wrapped->ListTopRow();
    Record(std::string("ListTopRow") + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t ListRowsPerPage() {
    const int32_t answer = wrapped->ListRowsPerPage();
    Record(std::string("ListRowsPerPage") + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t ListClientWidth() {
    const int32_t answer = wrapped->ListClientWidth();
    Record(std::string("ListClientWidth") + " -> " + std::to_string(answer));
    return answer;
  }

  void ListSetColumnWidth(int32_t column, int32_t width) {
    Record(std::string("ListSetColumnWidth") + " " + std::to_string(column) + " " + std::to_string(width));
    wrapped->ListSetColumnWidth(column, width);
  }

  int32_t ListColumnCount() {
    const int32_t answer = wrapped->ListColumnCount();
    Record(std::string("ListColumnCount") + " -> " + std::to_string(answer));
    return answer;
  }

  void ListSetRowLook(int32_t row, int32_t look) {
    Record(std::string("ListSetRowLook") + " " + std::to_string(row) + " " + std::to_string(look));
    wrapped->ListSetRowLook(row, look);
  }

  void StatusSetParts(int32_t count, const int32_t* rightEdges) {
    Record(std::string("StatusSetParts") + " " + std::to_string(count) + " " + Numbers(rightEdges, count));
    wrapped->StatusSetParts(count, rightEdges);
  }

  void StatusSetText(int32_t part, const char16_t* text) {
    Record(std::string("StatusSetText") + " " + std::to_string(part) + " " + Text(text));
    wrapped->StatusSetText(part, text);
  }

  int32_t StatusTextWidth(const char16_t* text) {
    const int32_t answer = wrapped->StatusTextWidth(text);
    Record(std::string("StatusTextWidth") + " " + Text(text) + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t StatusBarHeight() {
    const int32_t answer = wrapped->StatusBarHeight();
    Record(std::string("StatusBarHeight") + " -> " + std::to_string(answer));
    return answer;
  }

  void StatusDock(uint32_t width, uint32_t height) {
    Record(std::string("StatusDock") + " " + std::to_string(width) + " " + std::to_string(height));
    wrapped->StatusDock(width, height);
  }

  void StatusShow() {
    Record(std::string("StatusShow"));
    wrapped->StatusShow();
  }

  void SetWindowTitle(const char16_t* text) {
    Record(std::string("SetWindowTitle") + " " + Text(text));
    wrapped->SetWindowTitle(text);
  }

  void ClientSize(int32_t* width, int32_t* height) {
    wrapped->ClientSize(width, height);
    Record(std::string("ClientSize") + " -> " + std::to_string(*width) + " " + std::to_string(*height));
  }

  int32_t EdgeHeight() {
    const int32_t answer = wrapped->EdgeHeight();
    Record(std::string("EdgeHeight") + " -> " + std::to_string(answer));
    return answer;
  }

  void MoveTree(int32_t x, int32_t y, int32_t width, int32_t height) {
    Record(std::string("MoveTree") + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
    wrapped->MoveTree(x, y, width, height);
  }

  void MoveList(int32_t x, int32_t y, int32_t width, int32_t height) {
    Record(std::string("MoveList") + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
    wrapped->MoveList(x, y, width, height);
  }

  ProgressBar ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
    const ProgressBar answer = wrapped->ProgressCreate(x, y, width, height);
    Record(std::string("ProgressCreate") + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height) + " -> " + std::to_string(answer));
    return answer;
  }

  void ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
    Record(std::string("ProgressMove") + " " + std::to_string(bar) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
    wrapped->ProgressMove(bar, x, y, width, height);
  }

  void ProgressSetStep(ProgressBar bar, int32_t step) {
    Record(std::string("ProgressSetStep") + " " + std::to_string(bar) + " " + std::to_string(step));
    wrapped->ProgressSetStep(bar, step);
  }

  void ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
    Record(std::string("ProgressSetRange") + " " + std::to_string(bar) + " " + std::to_string(minimum) + " " + std::to_string(maximum));
    wrapped->ProgressSetRange(bar, minimum, maximum);
  }

  void ProgressSetPos(ProgressBar bar, int32_t position) {
    Record(std::string("ProgressSetPos") + " " + std::to_string(bar) + " " + std::to_string(position));
    wrapped->ProgressSetPos(bar, position);
  }

  void ProgressStep(ProgressBar bar) {
    Record(std::string("ProgressStep") + " " + std::to_string(bar));
    wrapped->ProgressStep(bar);
  }

  void ProgressDestroy(ProgressBar bar) {
    Record(std::string("ProgressDestroy") + " " + std::to_string(bar));
    wrapped->ProgressDestroy(bar);
  }

  void MenuSetEnabled(int32_t command, int32_t enabled) {
    Record(std::string("MenuSetEnabled") + " " + std::to_string(command) + " " + std::to_string(enabled));
    wrapped->MenuSetEnabled(command, enabled);
  }

  void MenuRedraw() {
    Record(std::string("MenuRedraw"));
    wrapped->MenuRedraw();
  }

  int32_t ShowMessage(const char16_t* text, uint32_t style) {
    const int32_t answer = wrapped->ShowMessage(text, style);
    Record(std::string("ShowMessage") + " " + Text(text) + " " + std::to_string(style) + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
    const int32_t answer = wrapped->BrowseForFolder(result, title);
    Record(std::string("BrowseForFolder") + " " + Text(title) + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t ShowSortOptionsDialog(SortOptionsForm* form) {
    const int32_t answer = wrapped->ShowSortOptionsDialog(form);
    Record(std::string("ShowSortOptionsDialog") + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t ShowPlaylistDialog(PlaylistForm* form) {
    const int32_t answer = wrapped->ShowPlaylistDialog(form);
    Record(std::string("ShowPlaylistDialog") + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t BrowseForSaveFile(char16_t* result, const char16_t* title, const char16_t* suggestedName) {
    const int32_t answer = wrapped->BrowseForSaveFile(result, title, suggestedName);
    Record(std::string("BrowseForSaveFile") + " " + Text(title) + " " + Text(suggestedName) + " -> " + std::to_string(answer));
    return answer;
  }

  int32_t BrowseForOpenFile(char16_t* result, const char16_t* title) {
    const int32_t answer = wrapped->BrowseForOpenFile(result, title);
    Record(std::string("BrowseForOpenFile") + " " + Text(title) + " -> " + std::to_string(answer));
    return answer;
  }

  void FocusTree() {
    Record(std::string("FocusTree"));
    wrapped->FocusTree();
  }

  void FocusList() {
    Record(std::string("FocusList"));
    wrapped->FocusList();
  }

  int32_t IsAltDown() {
    const int32_t answer = wrapped->IsAltDown();
    Record(std::string("IsAltDown") + " -> " + std::to_string(answer));
    return answer;
  }

  WorkerHandle StartWorker(WorkerEntry entry, intptr_t parameter) {
    const WorkerHandle answer = wrapped->StartWorker(entry, parameter);
    Record(std::string("StartWorker") + " " + std::to_string(parameter) + " -> " + (answer != nullptr ? "worker" : "null"));
    return answer;
  }

  void WaitForWorker(WorkerHandle worker) {
    Record(std::string("WaitForWorker"));
    wrapped->WaitForWorker(worker);
  }

  void ReleaseWorker(WorkerHandle worker) {
    Record(std::string("ReleaseWorker"));
    wrapped->ReleaseWorker(worker);
  }

  void StartDetachedWorker(WorkerEntry entry, intptr_t parameter) {
    Record(std::string("StartDetachedWorker") + " " + std::to_string(parameter));
    wrapped->StartDetachedWorker(entry, parameter);
  }

  void CallOnUiThread(void (*call)(void* context), void* context) {
    Record(std::string("CallOnUiThread"));
    wrapped->CallOnUiThread(call, context);
  }

  int32_t IsPaintingThread() {
    const int32_t answer = wrapped->IsPaintingThread();
    Record(std::string("IsPaintingThread") + " -> " + std::to_string(answer));
    return answer;
  }

  void WorkerTakeOneMessage() {
    Record(std::string("WorkerTakeOneMessage"));
    wrapped->WorkerTakeOneMessage();
  }

  void PostLoadMessage() {
    Record(std::string("PostLoadMessage"));
    wrapped->PostLoadMessage();
  }

  void PostQuit() {
    Record(std::string("PostQuit"));
    wrapped->PostQuit();
  }

  int32_t StartProcess(const char16_t* const* arguments, int32_t count) {
    const int32_t answer = wrapped->StartProcess(arguments, count);
    Record(std::string("StartProcess") + " " + Texts(arguments, count) + " " + std::to_string(count) + " -> " + std::to_string(answer));
    return answer;
  }
}  // namespace recording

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

void InstallRecordingWidgets() {
  ClearRecordedCalls();
  wrapped = widgetServices;
  InstallWidgets(&recordingWidgets);
}

void RemoveRecordingWidgets() {
  if (wrapped != nullptr) InstallWidgets(wrapped);
  wrapped = nullptr;
}

std::vector<std::string> RecordedCalls() {
  std::lock_guard<std::mutex> lock(recordMutex);
  return calls;
}

std::vector<std::string> RecordedCalls(const std::string& name) {
  std::lock_guard<std::mutex> lock(recordMutex);
  std::vector<std::string> found;
  for (const std::string& line : calls)
    if (line.compare(0, name.size(), name) == 0 && (line.size() == name.size() || line[name.size()] == ' '))
      found.push_back(line);
  return found;
}

void ClearRecordedCalls() {
  std::lock_guard<std::mutex> lock(recordMutex);
  calls.clear();
  itemNumbers.clear();
}
