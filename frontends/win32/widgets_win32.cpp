// The widgets port on Win32. Tree, list and status bar belong to the
// user-interface thread: a worker's SendMessageW to them runs there while the
// worker waits. Whatever is not one message to a control (menu, boxes,
// picker, focus, moves) goes through RunOnUiThread the same way. A progress
// bar is created by the worker that asks for it and belongs to that thread.
#include "app/widgets.h"

#include "platform/win32/command_line.h"
#include "frontends/win32/win32_window.h"

// After the core's headers: windows.h must not rename anything in them.
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

const wchar_t* Wide(const char16_t* text) {
  return text ? reinterpret_cast<const wchar_t*>(text) : L"";
}

wchar_t* WritableWide(const char16_t* text) { return const_cast<wchar_t*>(Wide(text)); }

// A worker that sends to a control waits for the user-interface thread:
// its own bars show their position first.
LRESULT SendTree(UINT message, WPARAM wParam, LPARAM lParam) {
  ShowPendingProgress();
  return SendMessageW(treeWindow, message, wParam, lParam);
}

LRESULT SendList(UINT message, WPARAM wParam, LPARAM lParam) {
  ShowPendingProgress();
  return SendMessageW(listWindow, message, wParam, lParam);
}

LRESULT SendStatus(UINT message, WPARAM wParam, LPARAM lParam) {
  ShowPendingProgress();
  return SendMessageW(statusWindow, message, wParam, lParam);
}

template <typename Result, typename Call>
Result OnUiThread(Call call) {
  Result result{};
  RunOnUiThread([&] { result = call(); });
  return result;
}

// ---- tree and list fills: a control repaints as each item comes in,
// which for a fill of a thousand rows costs seconds (under Wine). While a
// fill goes on the control does not draw; it draws once, kRedrawDelay after
// the last change. A fill by a worker is many calls, so the pause counts
// from each.
struct HeldRedraw {
  HWND* control;
  std::atomic<bool> held{false};
  std::atomic<ULONGLONG> lastChange{0};
};
HeldRedraw treeRedraw{&treeWindow};
HeldRedraw listRedraw{&listWindow};
constexpr UINT kRedrawDelay = 20;  // milliseconds
constexpr UINT_PTR kRedrawTimer = 1;

void Changing(HeldRedraw& fill) {
  fill.lastChange = GetTickCount64();
  if (fill.held.exchange(true)) return;
  RunOnUiThread([&fill] {
    SendMessageW(*fill.control, WM_SETREDRAW, FALSE, 0);
    SetTimer(mainWindow, kRedrawTimer, kRedrawDelay, nullptr);
  });
}

// ---- progress bars: the handle, 32 bits wide as every window handle is
// significant in its low 32 bits, stands for the bar.
HWND BarWindow(ProgressBar bar) {
  if (bar == 0) return nullptr;
  HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(bar));
  wchar_t className[32];
  if (!IsWindow(window) || !GetClassNameW(window, className, 32) ||
      lstrcmpiW(className, PROGRESS_CLASSW) != 0)
    return nullptr;  // gone with its thread, or never a bar
  return window;
}

// A bar this thread made, with the position its steps have reached. Drawing
// a bar costs far more than a step (a sort steps once per comparison), so the
// bar is told its position only when that changes what it shows, at most
// every kRedrawMilliseconds, and before the thread waits for another one.
struct OwnBar {
  HWND window;
  int32_t minimum = 0, maximum = 100, step = 10, position = 0;  // the control's defaults
  int32_t width = 0;      // client width when last drawn
  int32_t shownFill = 0;  // filled width last drawn, in pixels
  ULONGLONG shownAt = 0;
  bool pending = false;  // position not yet given to the control
};
constexpr ULONGLONG kRedrawMilliseconds = 16;

thread_local std::vector<OwnBar> ownBars;

OwnBar* FindOwnBar(HWND window) {
  for (OwnBar& bar : ownBars)
    if (bar.window == window) return &bar;
  return nullptr;
}

int32_t FilledWidth(const OwnBar& bar) {
  const int64_t range = int64_t{bar.maximum} - bar.minimum;
  if (range <= 0) return 0;
  return static_cast<int32_t>((int64_t{bar.position} - bar.minimum) * bar.width / range);
}

void NoteShown(OwnBar& bar) {
  RECT client{};
  GetClientRect(bar.window, &client);
  bar.width = client.right;
  bar.pending = false;
  bar.shownFill = FilledWidth(bar);
  bar.shownAt = GetTickCount64();
}

void ShowPosition(OwnBar& bar) {
  if (!IsWindow(bar.window)) return;
  SendMessageW(bar.window, PBM_SETPOS, bar.position, 0);
  NoteShown(bar);
}

// After a message that the control applies itself: take its position back.
void TakeControlState(OwnBar& bar) {
  PBRANGE range{};
  SendMessageW(bar.window, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  bar.minimum = range.iLow;
  bar.maximum = range.iHigh;
  bar.position = static_cast<int32_t>(SendMessageW(bar.window, PBM_GETPOS, 0, 0));
  NoteShown(bar);
}

// ---- workers
std::atomic<int32_t> runningWorkers{0};
HANDLE workerEnded = CreateEventW(nullptr, FALSE, FALSE, nullptr);

struct WorkerStart {
  WorkerEntry entry;
  intptr_t parameter;
};

DWORD WINAPI WorkerMain(LPVOID argument) {
  const WorkerStart start = *static_cast<WorkerStart*>(argument);
  delete static_cast<WorkerStart*>(argument);
  const uint32_t result = start.entry(start.parameter);
  for (const OwnBar& bar : ownBars)
    if (IsWindow(bar.window)) DestroyWindow(bar.window);
  ownBars.clear();
  --runningWorkers;
  SetEvent(workerEnded);
  return result;
}

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

// ---- creation
void CreateStatusBar() {
  statusWindow = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM, L"",
                                     mainWindow, kStatusId);
  int edges[2] = {10, 20};
  SendStatus(SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
}

void CreateFolderTree() {
  treeWindow = CreateWindowExW(
      0, WC_TREEVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
          TVS_SHOWSELALWAYS,
      0, 0, 100, 100, mainWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)),
      appInstance, nullptr);
}

void CreateContentList() {
  listWindow = CreateWindowExW(0, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_BORDER | WS_TABSTOP | LVS_SHOWSELALWAYS | LVS_REPORT, 0,
                               0, 100, 100, mainWindow,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), appInstance,
                               nullptr);
  const wchar_t* headings[2] = {L"ファイル名", L"年"};
  for (int column = 0; column < 2; ++column) {
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    info.fmt = LVCFMT_RIGHT;  // the list keeps its first column left-aligned
    info.cx = 50;
    info.pszText = const_cast<wchar_t*>(headings[column]);
    info.iSubItem = column;
    SendList(LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
  }
  ShowWindow(listWindow, SW_SHOW);
}

// ---- folder tree
void TreeDeleteAll() {
  Changing(treeRedraw);
  SendTree(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
  Changing(treeRedraw);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent ? static_cast<HTREEITEM>(parent) : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = WritableWide(text);
  insert.item.lParam = param;
  return reinterpret_cast<TreeItem>(SendTree(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void TreeExpand(TreeItem item) {
  SendTree(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

void TreeSelect(TreeItem item) {
  SendTree(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

int32_t TreeItemParam(TreeItem item) {
  TVITEMW info{};
  info.mask = TVIF_PARAM;
  info.hItem = static_cast<HTREEITEM>(item);
  if (!SendTree(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info))) return 0;
  return static_cast<int32_t>(info.lParam);
}

int32_t TreeCount() { return static_cast<int32_t>(SendTree(TVM_GETCOUNT, 0, 0)); }

// ---- content list
int32_t ListRowCount() { return static_cast<int32_t>(SendList(LVM_GETITEMCOUNT, 0, 0)); }

int32_t ListSelectedCount() { return static_cast<int32_t>(SendList(LVM_GETSELECTEDCOUNT, 0, 0)); }

int32_t ListSelectionMark() { return static_cast<int32_t>(SendList(LVM_GETSELECTIONMARK, 0, 0)); }

uint32_t ListRowState(int32_t row, uint32_t mask) {
  return static_cast<uint32_t>(SendList(LVM_GETITEMSTATE, row, mask));
}

void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  SendList(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

int32_t ListRowParam(int32_t row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendList(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return static_cast<int32_t>(item.lParam);
}

void ListSetRowParam(int32_t row, int32_t param) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = param;
  SendList(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void ListDeleteAll() {
  Changing(listRedraw);
  SendList(LVM_DELETEALLITEMS, 0, 0);
}

int32_t ListInsertRow(int32_t row, const char16_t* text, int32_t param) {
  Changing(listRedraw);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = row;
  item.pszText = WritableWide(text);
  item.lParam = param;
  return static_cast<int32_t>(SendList(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListSetText(int32_t row, int32_t column, const char16_t* text) {
  Changing(listRedraw);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = WritableWide(text);
  SendList(LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

void ListEnsureVisible(int32_t row) { SendList(LVM_ENSUREVISIBLE, row, FALSE); }

int32_t ListClientWidth() {
  RECT client{};
  GetClientRect(listWindow, &client);
  return client.right - client.left;
}

void ListSetColumnWidth(int32_t column, int32_t width) {
  LVCOLUMNW info{};
  info.mask = LVCF_WIDTH | LVCF_SUBITEM;
  info.cx = width;
  info.iSubItem = column;
  SendList(LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
}

// ---- status bar
void StatusSetParts(int32_t count, const int32_t* rightEdges) {
  std::vector<int> edges(rightEdges, rightEdges + count);
  SendStatus(SB_SETPARTS, count, reinterpret_cast<LPARAM>(edges.data()));
}

void StatusSetText(int32_t part, const char16_t* text) {
  SendStatus(SB_SETTEXTW, part, reinterpret_cast<LPARAM>(Wide(text)));
}

int32_t StatusBarHeight() {
  RECT frame{};
  GetWindowRect(statusWindow, &frame);
  return frame.bottom - frame.top;
}

// The status bar places itself at the bottom of its parent on WM_SIZE.
void StatusDock(uint32_t width, uint32_t height) {
  SendStatus(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void StatusShow() {
  RunOnUiThread([] { ShowWindow(statusWindow, SW_SHOW); });
}

// ---- geometry
void ClientSize(int32_t* width, int32_t* height) {
  RECT client{};
  GetClientRect(mainWindow, &client);
  *width = client.right - client.left;
  *height = client.bottom - client.top;
}

int32_t EdgeHeight() { return GetSystemMetrics(SM_CYEDGE); }

void MoveTree(int32_t x, int32_t y, int32_t width, int32_t height) {
  RunOnUiThread([=] { MoveWindow(treeWindow, x, y, width, height, TRUE); });
}

void MoveList(int32_t x, int32_t y, int32_t width, int32_t height) {
  RunOnUiThread([=] { MoveWindow(listWindow, x, y, width, height, TRUE); });
}

// ---- progress bars, on the calling thread
ProgressBar ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
  HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | PBS_SMOOTH,
                             x, y, width, height, mainWindow, nullptr, appInstance, nullptr);
  if (bar == nullptr) return 0;
  ownBars.push_back(OwnBar{bar});
  NoteShown(ownBars.back());
  return static_cast<ProgressBar>(reinterpret_cast<intptr_t>(bar));
}

// A move by another thread than the bar's completes when the bar's thread
// next takes its messages or waits in a SendMessageW of its own.
void ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (HWND window = BarWindow(bar)) MoveWindow(window, x, y, width, height, TRUE);
}

namespace {
// A message that sets what the control shows, then the control's state taken back.
void SendToBar(ProgressBar bar, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = BarWindow(bar);
  if (window == nullptr) return;
  SendMessageW(window, message, wParam, lParam);
  if (OwnBar* own = FindOwnBar(window)) TakeControlState(*own);
}
}  // namespace

void ProgressSetStep(ProgressBar bar, int32_t step) {
  SendToBar(bar, PBM_SETSTEP, step, 0);
  if (OwnBar* own = FindOwnBar(BarWindow(bar))) own->step = step;
}

// 32 bits: a range past 65,535 still shows progress against the total.
void ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
  SendToBar(bar, PBM_SETRANGE32, minimum, maximum);
}

void ProgressSetPos(ProgressBar bar, int32_t position) { SendToBar(bar, PBM_SETPOS, position, 0); }

// As PBM_STEPIT: past the maximum the position starts again from the
// minimum. A bar of this thread only counts, and draws when its fill changes.
void ProgressStep(ProgressBar bar) {
  if (bar == 0) return;
  OwnBar* own = FindOwnBar(reinterpret_cast<HWND>(static_cast<intptr_t>(bar)));
  if (own == nullptr) {
    if (HWND window = BarWindow(bar)) SendMessageW(window, PBM_STEPIT, 0, 0);
    return;
  }
  int64_t position = int64_t{own->position} + own->step;
  const int64_t range = int64_t{own->maximum} - own->minimum;
  if (position > own->maximum && range > 0) position = (position - own->minimum) % range + own->minimum;
  if (position > own->maximum) position = own->minimum;
  own->position = static_cast<int32_t>(position);
  own->pending = true;
  if (FilledWidth(*own) != own->shownFill && GetTickCount64() - own->shownAt >= kRedrawMilliseconds)
    ShowPosition(*own);
}

// Only the bar's own thread can destroy it; any other asks it to close.
void ProgressDestroy(ProgressBar bar) {
  HWND window = BarWindow(bar);
  if (window == nullptr) return;
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    std::erase_if(ownBars, [window](const OwnBar& own) { return own.window == window; });
    DestroyWindow(window);
  } else {
    SendMessageW(window, WM_CLOSE, 0, 0);
  }
}

void ShowPendingProgress() {
  for (OwnBar& bar : ownBars)
    if (bar.pending) ShowPosition(bar);
}

// ---- menu
void MenuSetEnabled(int32_t command, int32_t enabled) {
  RunOnUiThread([=] {
    EnableMenuItem(GetMenu(mainWindow), command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  });
}

void MenuRedraw() {
  RunOnUiThread([] { DrawMenuBar(mainWindow); });
}

// ---- boxes, picker, focus, keys
int32_t ShowMessage(const char16_t* text, uint32_t style) {
  return OnUiThread<int32_t>([=] { return MessageBoxW(mainWindow, Wide(text), L"Qelvo", style); });
}

// The shell's folder picker rooted at My Computer.
int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
  return OnUiThread<int32_t>([=]() -> int32_t {
    CoInitialize(nullptr);
    PIDLIST_ABSOLUTE computer = nullptr;
    SHGetSpecialFolderLocation(mainWindow, CSIDL_DRIVES, &computer);
    result[0] = 0;
    BROWSEINFOW info{};
    info.hwndOwner = mainWindow;
    info.pidlRoot = computer;
    info.pszDisplayName = reinterpret_cast<wchar_t*>(result);
    info.lpszTitle = Wide(title);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;  // 0x241
    info.lpfn = nullptr;
    info.lParam = 0;
    info.iImage = 0;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    int32_t found = 0;
    if (chosen != nullptr) {
      found = SHGetPathFromIDListW(chosen, reinterpret_cast<wchar_t*>(result)) ? 1 : 0;
      CoTaskMemFree(chosen);
    }
    if (computer != nullptr) CoTaskMemFree(computer);
    return found;
  });
}

void FocusTree() {
  RunOnUiThread([] { SetFocus(treeWindow); });
}

void FocusList() {
  RunOnUiThread([] { SetFocus(listWindow); });
}

int32_t IsAltDown() {
  return OnUiThread<int32_t>([] { return (GetKeyState(VK_MENU) & 0xA000) ? 1 : 0; });
}

// ---- threads
WorkerHandle StartWorker(WorkerEntry entry, intptr_t parameter) {
  ++runningWorkers;
  auto* start = new WorkerStart{entry, parameter};
  HANDLE thread = CreateThread(nullptr, 0, WorkerMain, start, 0, nullptr);
  if (thread == nullptr) {
    delete start;
    --runningWorkers;
    SetEvent(workerEnded);
  }
  return thread;
}

void WaitForWorker(WorkerHandle worker) {
  if (worker == nullptr) return;
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
}

void ReleaseWorker(WorkerHandle worker) {
  if (worker != nullptr) CloseHandle(worker);
}

void StartDetachedWorker(WorkerEntry entry, intptr_t parameter) {
  ReleaseWorker(StartWorker(entry, parameter));
}

// Takes at most one message off the worker's own queue: what other threads
// send to its windows (a move of its bar) is served by the call itself; a
// posted message is dropped. A paint request is not posted: the worker's
// bar paints itself.
void WorkerTakeOneMessage() {
  MSG message;
  if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message == WM_PAINT)
    DispatchMessageW(&message);
}

void DrawFinishedFills(bool now) {
  bool waiting = false;
  for (HeldRedraw* fill : {&treeRedraw, &listRedraw}) {
    if (!fill->held) continue;
    if (!now && GetTickCount64() - fill->lastChange < kRedrawDelay) {
      waiting = true;
      continue;
    }
    fill->held = false;
    SendMessageW(*fill->control, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(*fill->control, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  if (!waiting) KillTimer(mainWindow, kRedrawTimer);
}

int32_t RunningWorkerCount() { return runningWorkers; }

void WaitForWorkersServingMessages() {
  bool quit = false;
  int quitCode = 0;
  while (runningWorkers > 0) {
    MsgWaitForMultipleObjects(1, &workerEnded, FALSE, INFINITE, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(message.wParam);
        continue;
      }
      if (IsUserInput(message.message)) continue;
      DispatchUiMessage(message);
    }
  }
  if (quit) PostQuitMessage(quitCode);
}

// ---- main window messages, processes
void PostLoadMessage() { PostMessageW(mainWindow, kLoadMessage, 0, 0); }

void PostQuit() {
  RunOnUiThread([] { PostQuitMessage(0); });
}

int32_t StartProcess(const char16_t* const* arguments, int32_t count) {
  if (count <= 0) return 0;
  const std::u16string line = BuildCommandLine(arguments, count);
  // CreateProcessW may write into its command line.
  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}
