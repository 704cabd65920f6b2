// The widgets port on Win32. Tree, list and status bar belong to the
// user-interface thread: a worker's SendMessageW to them runs there while the
// worker waits. Whatever is not one message to a control (menu, boxes,
// picker, focus, moves) goes through RunOnUiThread the same way. Progress
// bars and workers have files of their own; the table here takes them in.
#include "app/widgets.h"
#include "app/texts.h"
#include "app/view/content_list.h"

#include "platform/win32/command_line.h"
#include "frontends/common/worker_registry.h"
#include "frontends/win32/win32_window.h"

// After the core's headers: windows.h must not rename anything in them.
#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
// The player's number of each tree item, drawn after its name (the item's
// text stays the name). Set by workers, read by the tree's custom draw.
std::mutex treeNumbersMutex;
// Guarded with treeEdited by treeNumbersMutex and keyed by the control's own item handle. An item
// with no entry counts as number 0, so nothing needs to be stored for a folder without a number.
std::unordered_map<HTREEITEM, int32_t> treeNumbers;
// Membership is the whole mark: an item is either in the set or unmarked. TreeDeleteAll must empty
// it together with treeNumbers, because both are keyed by handles that die with their items.
std::unordered_set<HTREEITEM> treeEdited;  // folders with unsaved edits, marked after their names

int32_t TreeItemEdited(HTREEITEM item) {
  std::lock_guard<std::mutex> lock(treeNumbersMutex);
  return treeEdited.count(item) != 0 ? 1 : 0;
}

// The number TreeSetNumber gave the item, 0 for none.
int32_t TreeNumberOf(HTREEITEM item) {
  // Workers write the map while the user-interface thread reads it during painting, and an insert
  // may rehash it, so even this short lookup holds the lock.
  std::lock_guard<std::mutex> lock(treeNumbersMutex);
  const auto found = treeNumbers.find(item);
  return found != treeNumbers.end() ? found->second : 0;
}

// The cast holds because wchar_t is 16 bits wide on Windows. A null text becomes an empty string.
// Nothing is copied: the result lives only as long as the caller's text.
const wchar_t* Wide(const char16_t* text) {
  return text ? reinterpret_cast<const wchar_t*>(text) : L"";
}

// TVITEMW and LVITEMW take a non-const pointer even where the message only reads it. Use this for
// setting and inserting text, never as a buffer that a control fills.
wchar_t* WritableWide(const char16_t* text) { return const_cast<wchar_t*>(Wide(text)); }

// How each list row looks (kRowLook...), by row; the rows a fill inserts are
// plain. Set by workers, read by the list's custom draw.
std::mutex rowLooksMutex;
// Holds one entry per list row at the same index, so each insert into the list and each clearing
// of it has to be repeated here. Indexes outside the vector read as plain in ListRowLook.
std::vector<int32_t> rowLooks;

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

// Runs call on the user-interface thread and hands back its value. Capturing the local result by
// reference works only because RunOnUiThread does not return until the call has run. Result must
// have a default value, which is what the call then overwrites.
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
  // The address of the global handle, not its value: these objects are set up before any window
  // exists, so the handle is read at the moment of use.
  HWND* control;
  // True from the first change of a fill until DrawFinishedFills lets the control draw again.
  // Atomic, because workers set it and the user-interface thread's timer reads and clears it.
  std::atomic<bool> held{false};
  std::atomic<ULONGLONG> lastChange{0};
};
HeldRedraw treeRedraw{&treeWindow};
HeldRedraw listRedraw{&listWindow};
// Measured from the last change, not the first. With changes at ticks 1000 and 1010, a timer at
// 1020 finds only 10 ms gone and waits on; a timer at 1040 finds 30 and draws.
constexpr UINT kRedrawDelay = 20;  // milliseconds
// Tree and list share this one timer id. SetTimer with an id already running on the window
// restarts that timer, and DrawFinishedFills stops it only when neither fill is still waiting.
constexpr UINT_PTR kRedrawTimer = 1;

// Call this before or after each change to a control's contents. It notes the time and, for the
// first change of a fill only, stops the drawing and starts the timer.
void Changing(HeldRedraw& fill) {
  // Stored before held is set, so that the timer, once it sees held, does not measure against the
  // time of an earlier fill.
  fill.lastChange = GetTickCount64();
  // exchange returns the former value: the first caller gets false and goes on, later ones get
  // true and leave. A fill of a thousand rows thus crosses to the user-interface thread once for
  // this, not a thousand times.
  if (fill.held.exchange(true)) return;
  // SetTimer has to run on the thread that owns mainWindow, hence the detour for a worker.
  // Capturing fill by reference is fine, as the HeldRedraw objects are globals.
  RunOnUiThread([&fill] {
    SendMessageW(*fill.control, WM_SETREDRAW, FALSE, 0);
    SetTimer(mainWindow, kRedrawTimer, kRedrawDelay, nullptr);
  });
}

// The system's small image list, with the index of a folder's icon or a file's.
HIMAGELIST SystemSmallIcons(DWORD attributes, int* index) {
  // With SHGFI_USEFILEATTRIBUTES the shell goes by the attributes and the name given, so no file
  // or folder called "file" or "folder" has to exist.
  SHFILEINFOW info{};
  const auto list = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(attributes == FILE_ATTRIBUTE_DIRECTORY ? L"folder" : L"file", attributes, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  *index = list != nullptr ? info.iIcon : -1;
  // The list belongs to the system and is shared by the whole process: callers may hand it to a
  // control but must not destroy it.
  return list;
}

}  // namespace

// Both indexes are function-local statics, so the first call, whichever icon it asks for, queries
// the shell for both, and later calls only read. The language makes that first initialisation safe
// between threads. A failed query is kept too, as -1.
int ShellIconIndex(bool folder) {
  static const int file = [] {
    int index = -1;
    SystemSmallIcons(FILE_ATTRIBUTE_NORMAL, &index);
    return index;
  }();
  static const int directory = [] {
    int index = -1;
    SystemSmallIcons(FILE_ATTRIBUTE_DIRECTORY, &index);
    return index;
  }();
  return folder ? directory : file;
}

// ---- creation
static void CreateStatusBar() {
  // Tooltips: a part narrower than its text shows the whole text under the pointer.
  statusWindow = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | SBARS_TOOLTIPS | CCS_BOTTOM, L"",
                                     mainWindow, kStatusId);
  UseMessageFont(statusWindow);
  // Right edges in pixels, so the first part spans 0 to 10 and the second 10 to 20. StatusSetParts
  // replaces them.
  int edges[2] = {10, 20};
  SendStatus(SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
}

static void CreateFolderTree() {
  treeWindow = CreateWindowExW(
      0, WC_TREEVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
          TVS_SHOWSELALWAYS,
      0, 0, 100, 100, mainWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)),
      appInstance, nullptr);
  UseMessageFont(treeWindow);
  int ignored = 0;
  if (HIMAGELIST icons = SystemSmallIcons(FILE_ATTRIBUTE_DIRECTORY, &ignored))
    SendTree(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
  // The value is dropped on purpose; the call is made for its effect of filling the two static
  // indexes that TreeInsert and ListInsertRow read later.
  ShellIconIndex(true);  // asked here, on the user-interface thread, before a worker's insert
}

// The list is created without WS_VISIBLE and shown at the end, once its images, columns and column
// order are in place.
static void CreateContentList() {
  listWindow = CreateWindowExW(0, WC_LISTVIEWW, L"",
                               // The list shares the system's image list and so never destroys it.
                               WS_CHILD | WS_BORDER | WS_TABSTOP | LVS_SHOWSELALWAYS | LVS_REPORT |
                                   LVS_SHAREIMAGELISTS,
                               0, 0, 100, 100, mainWindow,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), appInstance,
                               nullptr);
  UseMessageFont(listWindow);
  int ignored = 0;
  if (HIMAGELIST icons = SystemSmallIcons(FILE_ATTRIBUTE_NORMAL, &ignored))
    SendList(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
  ShellIconIndex(false);
  // The position here is the column's number for ListSetText and ListSetColumnWidth: 0 name, 1
  // year, 2 play index, 3 track. ListColumnCount returns the same 4 and has to change with this
  // array.
  const wchar_t* headings[4] = {reinterpret_cast<const wchar_t*>(UiText(kTextColumnName)),
                                reinterpret_cast<const wchar_t*>(UiText(kTextColumnYear)),
                                reinterpret_cast<const wchar_t*>(UiText(kTextColumnPlayIndex)),
                                reinterpret_cast<const wchar_t*>(UiText(kTextColumnTrack))};
  for (int column = 0; column < 4; ++column) {
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    info.fmt = LVCFMT_RIGHT;  // the list keeps its first column left-aligned
    info.cx = 50;
    info.pszText = const_cast<wchar_t*>(headings[column]);
    info.iSubItem = column;
    SendList(LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
  }
  // Lists column numbers from left to right: play index, name, year, track. Only the display order
  // changes, not the numbering, so ListSetText with column 2 still writes the play index, which
  // stands leftmost.
  int order[4] = {2, 0, 1, 3};  // "#" first, as a player's display shows the track
  SendList(LVM_SETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(order));
  SendList(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);  // a greyed row's tip
  {
    // A new list has no rows, so looks left from an earlier list would break the one-entry-per-row
    // match.
    std::lock_guard<std::mutex> lock(rowLooksMutex);
    rowLooks.clear();
  }
  ShowWindow(listWindow, SW_SHOW);
}

// ---- folder tree
static void TreeDeleteAll() {
  // Stops the drawing before the first item goes, so that emptying and refilling the tree show as
  // one repaint.
  Changing(treeRedraw);
  {
    // The handles go with their items, and the control may give them again.
    std::lock_guard<std::mutex> lock(treeNumbersMutex);
    // Cleared before the items are deleted. If old entries stayed, a new item that was given a
    // used handle would appear with another folder's number or mark. The lock is released before
    // SendTree, since the control may paint during that message and the custom draw takes the same
    // lock.
    treeNumbers.clear();
    treeEdited.clear();
  }
  SendTree(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

// A null parent inserts at the top level, and siblings keep the order in which they are inserted.
// The result is the control's item handle, null if the insert failed; it is valid until
// TreeDeleteAll.
static TreeItem TreeInsert(TreeItem parent, const char16_t* text, int32_t param) {
  Changing(treeRedraw);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent ? static_cast<HTREEITEM>(parent) : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = WritableWide(text);
  // The caller's own value, given back by TreeItemParam; the tree does not interpret it.
  insert.item.lParam = param;
  // Both images are set, because a tree item has a separate one for its selected state and would
  // otherwise change its icon when selected.
  insert.item.iImage = insert.item.iSelectedImage = ShellIconIndex(true);
  return reinterpret_cast<TreeItem>(SendTree(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

static void TreeSetEdited(TreeItem item, int32_t edited) {
  if (item == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(treeNumbersMutex);
    if (edited)
      treeEdited.insert(static_cast<HTREEITEM>(item));
    else
      treeEdited.erase(static_cast<HTREEITEM>(item));
  }
  // Outside the lock and without waiting: the tree is only marked for painting, and
  // DrawTreeNumbers reads the new state when the paint comes.
  InvalidateRect(treeWindow, nullptr, FALSE);
}

// Stores or overwrites the number. Zero or a negative number stays in the map but is drawn as
// none. No message is sent here, so the lock can be held to the end.
static void TreeSetNumber(TreeItem item, int32_t number) {
  if (item == nullptr) return;
  std::lock_guard<std::mutex> lock(treeNumbersMutex);
  treeNumbers[static_cast<HTREEITEM>(item)] = number;
}

static void TreeExpand(TreeItem item) {
  SendTree(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

static int32_t TreeIsExpanded(TreeItem item) {
  if (item == nullptr) return 0;
  const LRESULT state = SendTree(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED);
  return (state & TVIS_EXPANDED) != 0 ? 1 : 0;
}

static void TreeSelect(TreeItem item) {
  SendTree(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// Returns 0 when the control does not know the item, which a caller cannot tell from a stored 0.
static int32_t TreeItemParam(TreeItem item) {
  TVITEMW info{};
  info.mask = TVIF_PARAM;
  info.hItem = static_cast<HTREEITEM>(item);
  if (!SendTree(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info))) return 0;
  return static_cast<int32_t>(info.lParam);
}

static int32_t TreeCount() { return static_cast<int32_t>(SendTree(TVM_GETCOUNT, 0, 0)); }

// ---- content list
static int32_t ListRowCount() { return static_cast<int32_t>(SendList(LVM_GETITEMCOUNT, 0, 0)); }

static int32_t ListSelectedCount() { return static_cast<int32_t>(SendList(LVM_GETSELECTEDCOUNT, 0, 0)); }

// The list answers -1 when there is no selection mark.
static int32_t ListSelectionMark() { return static_cast<int32_t>(SendList(LVM_GETSELECTIONMARK, 0, 0)); }

static uint32_t ListRowState(int32_t row, uint32_t mask) {
  return static_cast<uint32_t>(SendList(LVM_GETITEMSTATE, row, mask));
}

// Only the bits in mask change: state 0 with mask LVIS_SELECTED deselects a row and leaves its
// focus alone. Row -1 applies the change to all rows, as LVM_SETITEMSTATE defines it.
static void ListSetRowState(int32_t row, uint32_t state, uint32_t mask) {
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  SendList(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// As with TreeItemParam, 0 stands both for a stored 0 and for a row that does not exist.
static int32_t ListRowParam(int32_t row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendList(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return static_cast<int32_t>(item.lParam);
}

static void ListSetRowParam(int32_t row, int32_t param) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = param;
  SendList(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

static void ListDeleteAll() {
  Changing(listRedraw);
  SendList(LVM_DELETEALLITEMS, 0, 0);
  // Taken only after the message has returned. Holding it across SendList could deadlock: a worker
  // would wait for the user-interface thread while that thread, painting, waits for the lock.
  std::lock_guard<std::mutex> lock(rowLooksMutex);
  rowLooks.clear();
}

// Returns the index the list gave the row, or -1 on failure. Use the returned index afterwards
// rather than the one asked for, as the list may place the row elsewhere.
static int32_t ListInsertRow(int32_t row, const char16_t* text, int32_t param) {
  Changing(listRedraw);
  // A folder's row shows its bare name beside the folder icon.
  int32_t length = 0;
  // Yields a pointer and a length for a folder's row, null for others. The non-null result is what
  // decides both the text and the icon below.
  const char16_t* folder = FolderRowName(text, &length);
  // The name is given by its length, so it is copied into a string that ends where the name does.
  // The string must outlive the insert message, which reads it through pszText.
  std::wstring name = folder != nullptr ? std::wstring(Wide(folder), length) : std::wstring();
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = row;
  item.pszText = folder != nullptr ? name.data() : WritableWide(text);
  item.lParam = param;
  item.iImage = ShellIconIndex(folder != nullptr);
  const int32_t at = static_cast<int32_t>(SendList(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at >= 0) {
    std::lock_guard<std::mutex> lock(rowLooksMutex);
    // Keeps rowLooks in step by opening a plain entry where the row went in. With looks {plain,
    // grey} and a row inserted at 1, the result is {plain, plain, grey}, so the grey stays with
    // its row, now 2. An index past the end is skipped, as the vector cannot take an insert there.
    if (static_cast<size_t>(at) <= rowLooks.size()) rowLooks.insert(rowLooks.begin() + at, kRowLookPlain);
  }
  return at;
}

static void ListSetText(int32_t row, int32_t column, const char16_t* text) {
  Changing(listRedraw);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = WritableWide(text);
  SendList(LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

static void ListEnsureVisible(int32_t row) { SendList(LVM_ENSUREVISIBLE, row, FALSE); }

static int32_t ListColumnCount() { return 4; }

static void ListSetRowLook(int32_t row, int32_t look) {
  {
    std::lock_guard<std::mutex> lock(rowLooksMutex);
    // A row without an entry is ignored, so a look can be set only after ListInsertRow has added
    // the row.
    if (row < 0 || static_cast<size_t>(row) >= rowLooks.size()) return;
    rowLooks[row] = look;
  }
  // Called after the lock is released, because it may wait for the user-interface thread, whose
  // custom draw takes rowLooksMutex. It also brings the repaint that shows the new look.
  Changing(listRedraw);
}

int32_t TreeMarkedCount() {
  std::lock_guard<std::mutex> lock(treeNumbersMutex);
  return static_cast<int32_t>(treeEdited.size());
}

int32_t ListRowLook(int32_t row) {
  std::lock_guard<std::mutex> lock(rowLooksMutex);
  return row >= 0 && static_cast<size_t>(row) < rowLooks.size() ? rowLooks[row] : kRowLookPlain;
}

// Both controls have to be empty: an empty list beside a filled tree gets no hint, since something
// is loaded then. DrawListRows asks this on each paint of the list.
const char16_t* ListHintText() {
  const bool empty = SendMessageW(listWindow, LVM_GETITEMCOUNT, 0, 0) == 0;
  return empty && SendMessageW(treeWindow, TVM_GETCOUNT, 0, 0) == 0 ? UiText(kTextListEmptyHint) : nullptr;
}

static int32_t ListTopRow() { return static_cast<int32_t>(SendList(LVM_GETTOPINDEX, 0, 0)); }

static int32_t ListRowsPerPage() { return static_cast<int32_t>(SendList(LVM_GETCOUNTPERPAGE, 0, 0)); }

// The list's widths are told and taken at 96 DPI, so that the year
// column keeps room for its text at any scaling.
static int32_t ListClientWidth() {
  RECT client{};
  GetClientRect(listWindow, &client);
  // Rounding down here and in ListSetColumnWidth keeps columns within the client area. At 144 DPI
  // a width of 301 pixels is told as 200, and columns adding up to 200 take at most 300.
  return UnscaledForDpi(client.right - client.left, DpiOf(listWindow));
}

static void ListSetColumnWidth(int32_t column, int32_t width) {
  LVCOLUMNW info{};
  info.mask = LVCF_WIDTH | LVCF_SUBITEM;
  info.cx = ScaledForDpi(width, DpiOf(listWindow));
  info.iSubItem = column;
  SendList(LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
}

// ---- status bar
static void StatusSetParts(int32_t count, const int32_t* rightEdges) {
  // The edges are right-hand positions, not widths, and SB_SETPARTS takes -1 for a part reaching
  // to the bar's right border. The copy has to live only until SendStatus returns.
  std::vector<int> edges(rightEdges, rightEdges + count);
  SendStatus(SB_SETPARTS, count, reinterpret_cast<LPARAM>(edges.data()));
}

static void StatusSetText(int32_t part, const char16_t* text) {
  SendStatus(SB_SETTEXTW, part, reinterpret_cast<LPARAM>(Wide(text)));
  SendStatus(SB_SETTIPTEXTW, part, reinterpret_cast<LPARAM>(Wide(text)));
}

// The width a part needs to show the text whole, in real pixels. Unlike the list's widths it is
// not converted to 96 DPI; StatusSetParts takes its edges unconverted as well.
static int32_t StatusTextWidth(const char16_t* text) {
  return OnUiThread<int32_t>([=]() -> int32_t {
    HDC dc = GetDC(statusWindow);
    if (dc == nullptr) return 0;
    // A fresh device context carries the system's default font, so the bar's own font is selected
    // first; otherwise the measured width would not match what the bar draws.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(statusWindow, WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    const std::wstring wide(Wide(text));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The former font goes back before the context is released, so that the bar's font is not left
    // selected in it.
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(statusWindow, dc);
    int borders[3] = {0, 0, 0};  // horizontal, vertical, between parts
    SendMessageW(statusWindow, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // The text, the part's edges on both sides and a character's room to spare.
    return size.cx + 2 * borders[0] + borders[2] + 4 * GetSystemMetrics(SM_CXEDGE) + metrics.tmAveCharWidth;
  });
}

static void SetWindowTitle(const char16_t* text) {
  // Capturing the bare pointer is enough, as RunOnUiThread returns only after the title has been
  // set.
  RunOnUiThread([text] { SetWindowTextW(mainWindow, Wide(text)); });
}

static int32_t StatusBarHeight() {
  RECT frame{};
  GetWindowRect(statusWindow, &frame);
  return frame.bottom - frame.top;
}

// The status bar places itself at the bottom of its parent on WM_SIZE.
static void StatusDock(uint32_t width, uint32_t height) {
  SendStatus(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

static void StatusShow() {
  RunOnUiThread([] { ShowWindow(statusWindow, SW_SHOW); });
}

// ---- geometry
static void ClientSize(int32_t* width, int32_t* height) {
  RECT client{};
  GetClientRect(mainWindow, &client);
  *width = client.right - client.left;
  *height = client.bottom - client.top;
}

static int32_t EdgeHeight() { return GetSystemMetrics(SM_CYEDGE); }

static void MoveTree(int32_t x, int32_t y, int32_t width, int32_t height) {
  RunOnUiThread([=] { MoveWindow(treeWindow, x, y, width, height, TRUE); });
}

static void MoveList(int32_t x, int32_t y, int32_t width, int32_t height) {
  RunOnUiThread([=] { MoveWindow(listWindow, x, y, width, height, TRUE); });
}

// ---- menu
static void MenuSetEnabled(int32_t command, int32_t enabled) {
  RunOnUiThread([=] {
    // The command is looked up by id, through submenus too. For an entry on the menu bar itself
    // the change becomes visible with MenuRedraw.
    EnableMenuItem(GetMenu(mainWindow), command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  });
}

static void MenuRedraw() {
  RunOnUiThread([] { DrawMenuBar(mainWindow); });
}

// ---- boxes, picker, focus, keys
static int32_t ShowMessage(const char16_t* text, uint32_t style) {
  return OnUiThread<int32_t>([=] { return MessageBoxW(mainWindow, Wide(text), L"Qelvo", style); });
}

// The shell's folder picker rooted at My Computer.
static int32_t BrowseForFolder(char16_t* result, const char16_t* title) {
  return OnUiThread<int32_t>([=]() -> int32_t {
    // The new dialog style needs COM initialised on the thread that shows the dialog, which is why
    // this stands inside the call.
    CoInitialize(nullptr);
    PIDLIST_ABSOLUTE computer = nullptr;
    // If this fails, computer stays null, and a null root makes the picker start from the desktop
    // instead.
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
      // Overwrites the display name with the full path. It gives 0 for an item that has no place
      // in the file system.
      found = SHGetPathFromIDListW(chosen, reinterpret_cast<wchar_t*>(result)) ? 1 : 0;
      // The shell allocates item lists with the COM task allocator and leaves them to the caller,
      // so both chosen and computer are released here.
      CoTaskMemFree(chosen);
    }
    if (computer != nullptr) CoTaskMemFree(computer);
    return found;
  });
}

namespace {
// The common file dialog: a file's path in result, 0 when cancelled.
int32_t PickFile(char16_t* result, const char16_t* title, const char16_t* suggestedName, bool save) {
  return OnUiThread<int32_t>([=]() -> int32_t {
    // The dialog reads this buffer as its initial file name, so it must hold a valid string before
    // the call, an empty one when nothing is suggested.
    CopyText(result, kMaxPath, suggestedName ? suggestedName : u"");
    std::wstring filter = Wide(UiText(kTextOrderFileFilter));
    filter += L" (*.txt)";
    // The filter is a run of null-terminated pairs of label and pattern, closed by one more null.
    // The nulls are pushed singly because appending a literal stops at its first null. The closing
    // null is the terminator c_str() adds after the last one pushed.
    filter.push_back(L'\0');
    filter += L"*.txt";
    filter.push_back(L'\0');
    filter += L"*.*";
    filter.push_back(L'\0');
    filter += L"*.*";
    filter.push_back(L'\0');
    OPENFILENAMEW info{};
    info.lStructSize = sizeof info;
    info.hwndOwner = mainWindow;
    info.lpstrFilter = filter.c_str();
    info.lpstrFile = reinterpret_cast<wchar_t*>(result);
    info.nMaxFile = kMaxPath;
    info.lpstrTitle = Wide(title);
    // No overwrite prompt: the program asks in its own words.
    info.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | (save ? 0 : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&info) : GetOpenFileNameW(&info);
    // The buffer may still hold the suggested name, so it is emptied lest a caller take that for a
    // choice. The dialog reports false for a cancel and for a failure alike.
    if (!chosen) result[0] = 0;
    return chosen ? 1 : 0;
  });
}
}  // namespace

static int32_t BrowseForSaveFile(char16_t* result, const char16_t* title, const char16_t* suggestedName) {
  return PickFile(result, title, suggestedName, true);
}

static int32_t BrowseForOpenFile(char16_t* result, const char16_t* title) { return PickFile(result, title, nullptr, false); }

static void FocusTree() {
  RunOnUiThread([] { SetFocus(treeWindow); });
}

static void FocusList() {
  RunOnUiThread([] { SetFocus(listWindow); });
}

static int32_t IsAltDown() {
  // GetKeyState reports the key state of the calling thread's own input, so a worker has to ask
  // through the thread that receives the keyboard.
  return OnUiThread<int32_t>([] { return (GetKeyState(VK_MENU) & 0xA000) ? 1 : 0; });
}

void DrawFinishedFills(bool now) {
  bool waiting = false;
  for (HeldRedraw* fill : {&treeRedraw, &listRedraw}) {
    if (!fill->held) continue;
    // With now set the pause is not checked, and each held control draws at once.
    if (!now && GetTickCount64() - fill->lastChange < kRedrawDelay) {
      waiting = true;
      continue;
    }
    // Cleared before drawing is turned on, so that a worker's next change starts a new hold
    // instead of finding the old flag still set.
    fill->held = false;
    SendMessageW(*fill->control, WM_SETREDRAW, TRUE, 0);
    // Turning WM_SETREDRAW on does not paint what changed meanwhile. The whole control is
    // invalidated, its frame included, because the scroll bars may have changed with the contents.
    RedrawWindow(*fill->control, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  // While one control still waits, the shared timer runs on and this function looks again at the
  // next tick.
  if (!waiting) KillTimer(mainWindow, kRedrawTimer);
}

// ---- threads
static void CallOnUiThread(void (*call)(void* context), void* context) {
  RunOnUiThread([call, context] { call(context); });
}

static int32_t IsPaintingThread() { return mainWindow != nullptr && GetCurrentThreadId() == uiThreadId ? 1 : 0; }

// ---- main window messages, processes
static void PostLoadMessage() { PostMessageW(mainWindow, kLoadMessage, 0, 0); }

static void PostQuit() {
  // PostQuitMessage addresses the queue of the thread that calls it; from a worker it would not
  // end the user-interface thread's loop.
  RunOnUiThread([] { PostQuitMessage(0); });
}

// Returns 1 once the process has been created, without waiting for it or learning how it ends. No
// program name is passed separately, so the first argument has to name the program.
static int32_t StartProcess(const char16_t* const* arguments, int32_t count) {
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
  // Closing the handles does not end the new process; it only gives up this program's hold on it.
  // Kept open, they would leak with each start.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

// ---- the tree's numbers, drawn in the grey of inactive text after each name
LRESULT DrawTreeNumbers(NMHDR* header) {
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
  // Each stage must ask for the next: the tree's prepaint requests one notice per item, the item's
  // prepaint requests one after the item is drawn, and only that last one draws, so that the name
  // is already in place.
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT: break;
    default: return CDRF_DODEFAULT;
  }
  const auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
  const int32_t number = TreeNumberOf(item);
  const int32_t edited = TreeItemEdited(item);
  // Most items leave here. An edited item without a number goes on, and the number's own check
  // below then keeps a 0 from being drawn.
  if (number <= 0 && !edited) return CDRF_DODEFAULT;
  // TVM_GETITEMRECT uses the rectangle both ways: on entry its first bytes carry the item handle,
  // on return it holds the bounds, here of the text alone. It fails for an item that is not
  // visible, and then there is nothing to draw.
  RECT text{};
  *reinterpret_cast<HTREEITEM*>(&text) = item;
  if (!SendMessageW(treeWindow, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) return CDRF_DODEFAULT;
  RECT client{};
  GetClientRect(treeWindow, &client);
  char16_t digits[16];
  FormatText(digits, 16, u"%i", number);
  // Runs from a small gap after the name to the tree's right side. At 144 DPI the gap of 6 becomes
  // 9, so a name ending at 120 has its number start at 129.
  RECT place{text.right + ScaledForDpi(6, DpiOf(treeWindow)), text.top, client.right, text.bottom};
  const auto font = reinterpret_cast<HFONT>(SendMessageW(treeWindow, WM_GETFONT, 0, 0));
  const HGDIOBJ oldFont = font != nullptr ? SelectObject(draw->nmcd.hdc, font) : nullptr;
  const int oldMode = SetBkMode(draw->nmcd.hdc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(draw->nmcd.hdc, GetSysColor(COLOR_HIGHLIGHT));
  if (edited) {
    // The mark of unsaved edits, then the number after it.
    RECT mark = place;
    // DT_CALCRECT only measures: it shrinks mark to the size of the sign and draws nothing. The
    // next call draws into place, and mark.right then tells where the number may begin.
    DrawTextW(draw->nmcd.hdc, L"\x25CF", -1, &mark, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    DrawTextW(draw->nmcd.hdc, L"\x25CF", -1, &place, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    place.left = mark.right + ScaledForDpi(4, DpiOf(treeWindow));
  }
  SetTextColor(draw->nmcd.hdc, GetSysColor(COLOR_GRAYTEXT));
  if (number > 0)
    DrawTextW(draw->nmcd.hdc, Wide(digits), -1, &place, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The device context is the tree's own and goes on to serve other items, so mode, colour and
  // font are all put back.
  SetBkMode(draw->nmcd.hdc, oldMode);
  SetTextColor(draw->nmcd.hdc, oldColor);
  if (oldFont != nullptr) SelectObject(draw->nmcd.hdc, oldFont);
  return CDRF_DODEFAULT;
}

LRESULT DrawListRows(NMHDR* header) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  switch (draw->nmcd.dwDrawStage) {
    // Asks for two things: a notice per row, for the greying, and one after the whole list is
    // painted, for the hint.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPREPAINT:
      if (ListRowLook(static_cast<int32_t>(draw->nmcd.dwItemSpec)) != kRowLookMacLeftover) return CDRF_DODEFAULT;
      draw->clrText = GetSysColor(COLOR_GRAYTEXT);
      // Makes the list take up the changed text colour for this row; the list still draws the row
      // itself.
      return CDRF_NEWFONT;
    case CDDS_POSTPAINT: break;
    default: return CDRF_DODEFAULT;
  }
  const char16_t* hint = ListHintText();
  if (hint == nullptr) return CDRF_DODEFAULT;
  RECT place{};
  GetClientRect(listWindow, &place);
  RECT heading{};
  // The column header is a child window inside the list's client area, so its height is added to
  // the top. With a header of 24 and a margin of 12 the hint starts at 36. Without a header,
  // heading stays zero and only the margin counts.
  if (HWND columns = reinterpret_cast<HWND>(SendMessageW(listWindow, LVM_GETHEADER, 0, 0))) GetWindowRect(columns, &heading);
  const int32_t margin = ScaledForDpi(12, DpiOf(listWindow));
  place.top += heading.bottom - heading.top + margin;
  place.left += margin;
  place.right -= margin;
  const auto font = reinterpret_cast<HFONT>(SendMessageW(listWindow, WM_GETFONT, 0, 0));
  const HGDIOBJ oldFont = font != nullptr ? SelectObject(draw->nmcd.hdc, font) : nullptr;
  const COLORREF oldColor = SetTextColor(draw->nmcd.hdc, GetSysColor(COLOR_GRAYTEXT));
  const int oldMode = SetBkMode(draw->nmcd.hdc, TRANSPARENT);
  DrawTextW(draw->nmcd.hdc, Wide(hint), -1, &place, DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SetBkMode(draw->nmcd.hdc, oldMode);
  SetTextColor(draw->nmcd.hdc, oldColor);
  if (oldFont != nullptr) SelectObject(draw->nmcd.hdc, oldFont);
  return CDRF_DODEFAULT;
}

void FillListTip(NMHDR* header) {
  auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
  // The buffer is the list's, with cchTextMax as its size in characters, so there must be room
  // before anything is written.
  if (tip->pszText == nullptr || tip->cchTextMax <= 0) return;
  // Leaving the buffer untouched keeps whatever tip the list has for other rows.
  if (ListRowLook(tip->iItem) != kRowLookMacLeftover) return;
  CopyText(reinterpret_cast<char16_t*>(tip->pszText), tip->cchTextMax, UiText(kTextListMacLeftoverTip));
}

namespace {
// The core reaches this window only through these pointers. The initialisers have to follow the
// order in which WidgetServices declares its members, as C++ requires, so a new entry goes in at
// its declared place. The entries differ in their threading: most wait for the user-interface
// thread, while PostLoadMessage and StartProcess do not.
const WidgetServices win32Widgets = {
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
    .ProgressCreate = Win32ProgressCreate,
    .ProgressMove = Win32ProgressMove,
    .ProgressSetStep = Win32ProgressSetStep,
    .ProgressSetRange = Win32ProgressSetRange,
    .ProgressSetPos = Win32ProgressSetPos,
    .ProgressStep = Win32ProgressStep,
    .ProgressDestroy = Win32ProgressDestroy,
    .MenuSetEnabled = MenuSetEnabled,
    .MenuRedraw = MenuRedraw,
    .ShowMessage = ShowMessage,
    .BrowseForFolder = BrowseForFolder,
    .ShowSortOptionsDialog = Win32ShowSortOptionsDialog,
    .ShowPlaylistDialog = Win32ShowPlaylistDialog,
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
    .WorkerTakeOneMessage = Win32WorkerTakeOneMessage,
    .PostLoadMessage = PostLoadMessage,
    .PostQuit = PostQuit,
    .StartProcess = StartProcess,
};
}  // namespace

// Hands over the addresses of two constant tables that last as long as the program, so nothing has
// to be released. The worker hooks go in alongside because the table's worker entries are the
// shared registry's functions, not Win32 ones.
void InstallWin32Widgets() {
  InstallWidgets(&win32Widgets);
  InstallWorkerHooks(&win32WorkerHooks);
}
