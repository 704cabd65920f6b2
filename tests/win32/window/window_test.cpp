// The Win32 window of qelvo.exe, in this process: its resources, class,
// child controls, layout, commands, notifications, worker threads and
// closing. Needs a display (Xvfb under Wine).
#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/commands.h"
#include "app/view/layout.h"
#include "app/main_window.h"
#include "app/playlist_dialog.h"
#include "app/sort_options_dialog.h"
#include "app/widgets.h"
#include "app/texts.h"
#include "ops/player_profiles.h"
#include "ops/playlist_options.h"
#include "ops/sort_options.h"
#include "frontends/common/menu_table.h"
#include "frontends/common/message_boxes.h"
#include "frontends/common/progress_model.h"
#include "frontends/common/worker_registry.h"
#include "frontends/win32/win32_window.h"
#include "tests/support/id3_bytes.h"
#include "tests/support/slow_fs.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Serves the messages that are waiting, as the program's loop would.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    DispatchUiMessage(message);
  }
}

// Alt+Down in the list, the Alt key held as the user holds it.
void PressAltDownInList() {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(listWindow, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);
  Pump();
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
}

bool Greyed(int command) {
  return (GetMenuState(GetMenu(mainWindow), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

std::wstring ListText(int row, int column) {
  wchar_t text[kMaxPath] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = kMaxPath;
  SendMessageW(listWindow, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

// The icon each row shows: its index in the list's small image list.
std::vector<int> ListImages() {
  std::vector<int> images;
  const int rows = static_cast<int>(SendMessageW(listWindow, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageW(listWindow, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    images.push_back(item.iImage);
  }
  return images;
}

std::vector<std::wstring> ListNames() {
  std::vector<std::wstring> names;
  const int rows = static_cast<int>(SendMessageW(listWindow, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) names.push_back(ListText(row, 0));
  return names;
}

std::wstring StatusText(int part) {
  wchar_t text[kMaxPath] = {};
  SendMessageW(statusWindow, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring SelectedTreeText() {
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(treeWindow, TVM_GETNEXTITEM, TVGN_CARET, 0));
  wchar_t text[kMaxPath] = {};
  TVITEMW info{};
  info.mask = TVIF_TEXT;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = kMaxPath;
  if (item) SendMessageW(treeWindow, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
  return text;
}

RECT RectInClient(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The menu bar holds the menu table's rows in order, with their captions in language.
void ExpectMenuIsTheTable(HMENU menu, InterfaceLanguage language) {
  struct Item {
    int depth;
    int command;  // kMenuPopup, kMenuSeparator or the command
    const wchar_t* caption;
  };
  std::vector<Item> expected;
  std::vector<std::u16string> texts;  // a popup's item: its caption, a tab and its key, if it has one
  texts.reserve(64);
  for (const MenuRow& row : MenuTable()) {
    texts.push_back(UiTextIn(row.caption, language));
    const std::u16string key = row.depth > 0 ? MenuKeyText(CommandKey(row.command), language) : u"";
    if (!key.empty()) texts.back().append(u"\t").append(key);
    expected.push_back({row.depth, row.command, reinterpret_cast<const wchar_t*>(texts.back().c_str())});
  }
  ASSERT_NE(menu, nullptr);

  std::vector<Item> found;
  std::vector<std::wstring> captions;  // keeps the texts that found points to
  captions.reserve(64);
  auto walk = [&](auto&& self, HMENU popup, int depth) -> void {
    for (int position = 0; position < GetMenuItemCount(popup); ++position) {
      wchar_t caption[64] = {};
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
      ASSERT_TRUE(GetMenuItemInfoW(popup, position, TRUE, &info));
      // The bar's spacers: owner-drawn separators of their command, the caption their data.
      const bool spacer = (info.fType & MFT_OWNERDRAW) && (info.fType & MFT_SEPARATOR);
      if (spacer) {
        captions.emplace_back(reinterpret_cast<const wchar_t*>(info.dwItemData));
      } else {
        MENUITEMINFOW text{};
        text.cbSize = sizeof text;
        text.fMask = MIIM_STRING;
        text.dwTypeData = caption;
        text.cch = 64;
        ASSERT_TRUE(GetMenuItemInfoW(popup, position, TRUE, &text));
        captions.emplace_back(caption);
      }
      const int command = spacer                         ? static_cast<int>(info.wID)
                          : (info.fType & MFT_SEPARATOR) ? kMenuSeparator
                          : info.hSubMenu                ? kMenuPopup
                                                         : static_cast<int>(info.wID);
      if (command == kCommandSpacer || command == kCommandSpacerNarrow) EXPECT_TRUE(spacer) << command;
      found.push_back({depth, command, captions.back().c_str()});
      if (info.hSubMenu) self(self, info.hSubMenu, depth + 1);
    }
  };
  walk(walk, menu, 0);

  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(found[i].depth, expected[i].depth);
    EXPECT_EQ(found[i].command, expected[i].command);
    EXPECT_EQ(std::wstring(found[i].caption), std::wstring(expected[i].caption));
  }
}

// A fresh program state and main window for each test, shown as process entry shows it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetApplicationState();
    progressBar = 0;
    ASSERT_NE(CreateMainWindow(GetModuleHandleW(nullptr)), nullptr);
    ShowWindow(mainWindow, SW_SHOW);
    UpdateWindow(mainWindow);
    Pump();
  }
  void TearDown() override {
    if (IsWindow(mainWindow)) {
      EndWorkers();
      DestroyWindow(mainWindow);
    }
    Pump();
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }

  // A folder of the temporary folder holding an album and a file, loaded
  // as the command line loads it.
  void LoadAlbumFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + L"qelvo-window-" + std::to_wstring(GetCurrentProcessId());
    fs::create_directories(folder + L"\\Album");
    std::ofstream(fs::path(folder + L"\\Album\\01.mp3")) << "ID3";
    std::ofstream(fs::path(folder + L"\\b.txt")) << "text";
    const std::wstring quoted = L"\"" + folder + L"\"";
    TakeCommandLine(reinterpret_cast<const char16_t*>(quoted.c_str()));
    Pump();  // WM_USER + 1 starts the load worker
    WaitForWorkersServingMessages();
    Pump();
  }

  std::wstring folder;
};

// Clicks button on the next message box "Qelvo" that shows, from a thread
// of its own; returns the box's text through *text.
std::thread ClickWhenABoxShows(int button, std::wstring* text) {
  return std::thread([button, text] {
    HWND box = nullptr;
    for (int tries = 0; tries < 1000 && (box == nullptr || !IsWindowVisible(box)); ++tries) {
      Sleep(10);
      box = FindWindowW(L"#32770", L"Qelvo");
    }
    if (box == nullptr) return;
    wchar_t shown[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, shown, 1024);  // the static text of a message box
    *text = shown;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  });
}

// The menu bar, built in each language, is the menu table item for item.
TEST(Win32Menu, MenuMatchesTheMenuTable) {
  for (InterfaceLanguage language : {kJapanese, kEnglish}) {
    SCOPED_TRACE(language == kJapanese ? "Japanese" : "English");
    const InterfaceLanguage before = CurrentLanguage();
    SetLanguage(language);
    HMENU menu = BuildMainMenu();
    SetLanguage(before);
    ASSERT_NE(menu, nullptr);
    ExpectMenuIsTheTable(menu, language);
    DestroyMenu(menu);
  }
}

TEST_F(MainWindowTest, WindowHasTheMenuOfTheTable) {
  ExpectMenuIsTheTable(GetMenu(mainWindow), CurrentLanguage());
}

// What the menu shows of an item, as Windows reads it back.
std::wstring MenuString(HMENU menu, int command) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, command, text, 128, MF_BYCOMMAND);
  return text;
}

struct KeyedItem {
  int command;
  const wchar_t* japanese;
  const wchar_t* english;
};
const KeyedItem kKeyedItems[] = {
    {kCommandOpen, L"開く(&O)...\tCtrl+O", L"&Open...\tCtrl+O"},
    {kCommandSaveQuick, L"保存(クイック)(&S)\tCtrl+S", L"&Save (Quick)\tCtrl+S"},
    {kCommandReload, L"再読込み(&R)\tF5", L"&Reload\tF5"},
    {kCommandMoveUp, L"上に移動(&U)\tAlt+↑", L"Move &Up\tAlt+Up"},
    {kCommandMoveDown, L"下に移動(&D)\tAlt+↓", L"Move &Down\tAlt+Down"},
    {kCommandAbort, L"中止(&Q)\tEsc", L"&Abort\tEsc"},
    {kCommandUndo, L"元に戻す(&N)\tCtrl+Z", L"U&ndo\tCtrl+Z"},
    {kCommandRedo, L"やり直し(&R)\tCtrl+Y", L"&Redo\tCtrl+Y"},
    {kCommandExit, L"終了(&X)", L"E&xit"},                 // no key: no tab
    {kCommandAbortButton, L"【中止】", L"[Abort]"},         // on the bar: no key shown
};

// A popup's item shows its key after a tab, in the menu's language.
TEST(Win32Menu, ItemsShowTheirKeysAfterATab) {
  for (InterfaceLanguage language : {kJapanese, kEnglish}) {
    SCOPED_TRACE(language == kJapanese ? "Japanese" : "English");
    const InterfaceLanguage before = CurrentLanguage();
    SetLanguage(language);
    HMENU menu = BuildMainMenu();
    SetLanguage(before);
    ASSERT_NE(menu, nullptr);
    for (const KeyedItem& item : kKeyedItems)
      EXPECT_EQ(MenuString(menu, item.command), language == kJapanese ? item.japanese : item.english) << item.command;
    DestroyMenu(menu);
  }
}

TEST_F(MainWindowTest, WindowsMenuShowsTheKeys) {
  HMENU menu = GetMenu(mainWindow);
  for (const KeyedItem& item : kKeyedItems)
    EXPECT_EQ(MenuString(menu, item.command), CurrentLanguage() == kJapanese ? item.japanese : item.english)
        << item.command;
}

TEST(Win32Resources, WindowClass) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  EXPECT_NE(LoadIconW(instance, L"Icon"), nullptr);
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetClassInfoExW(instance, kWindowClass, &info));
  EXPECT_EQ(info.style, 0u);
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  EXPECT_EQ(info.hbrBackground, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_NE(info.hIcon, nullptr);
  EXPECT_EQ(info.lpszMenuName, nullptr);  // built per language at creation
}

// The program is found by the system's search for the first word.
TEST(Win32Processes, StartProcessFromAnArgumentVector) {
  const char16_t* found[] = {u"cmd.exe", u"/c", u"exit 0"};
  EXPECT_EQ(widgetServices->StartProcess(found, 3), 1);
  const char16_t* missing[] = {u"qelvo-no-such-program.exe", u"an argument"};
  EXPECT_EQ(widgetServices->StartProcess(missing, 2), 0);
  EXPECT_EQ(widgetServices->StartProcess(found, 0), 0);
}

TEST_F(MainWindowTest, ChildWindowsAreTheNamedControlsInTheIdleState) {
  wchar_t title[16] = {};
  GetWindowTextW(mainWindow, title, 16);
  EXPECT_EQ(std::wstring(title), L"Qelvo");
  EXPECT_EQ(GetWindowLongW(mainWindow, GWL_STYLE) & WS_OVERLAPPEDWINDOW, LONG{WS_OVERLAPPEDWINDOW});

  struct Child {
    int id;
    const wchar_t* className;
    LONG styles, absent;
  };
  const Child children[] = {
      {500, L"SysTreeView32",
       WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
       WS_TABSTOP},
      {501, L"SysListView32", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_SHOWSELALWAYS | LVS_REPORT, 0},
      {502, L"msctls_statusbar32", WS_VISIBLE | SBARS_SIZEGRIP | SBARS_TOOLTIPS | CCS_BOTTOM, 0},
  };
  for (const Child& child : children) {
    SCOPED_TRACE(child.id);
    HWND window = GetDlgItem(mainWindow, child.id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClassOf(window), child.className);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_EQ(style & (child.styles | WS_CHILD), child.styles | WS_CHILD);
    EXPECT_EQ(style & child.absent, 0);
  }
  EXPECT_EQ(GetDlgItem(mainWindow, 500), treeWindow);
  EXPECT_EQ(GetDlgItem(mainWindow, 501), listWindow);
  EXPECT_EQ(GetDlgItem(mainWindow, 502), statusWindow);

  const wchar_t* headings[] = {L"ファイル名", L"年", L"＃", L"トラック"};
  for (int column = 0; column < 4; ++column) {
    wchar_t text[32] = {};
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT | LVCF_FMT;
    info.pszText = text;
    info.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(listWindow, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(std::wstring(text), headings[column]);
    if (column >= 1) {
      EXPECT_EQ(info.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    }
  }
  EXPECT_EQ(SendMessageW(statusWindow, SB_GETPARTS, 0, 0), 2);
  EXPECT_EQ(StatusText(0), L" フォルダ数 : 0   ファイル数 : 0");

  // The idle menu: what needs a load is greyed, and so is Abort.
  for (int command : {103, 114, 122, 123}) EXPECT_TRUE(Greyed(command)) << command;
  for (int command : {100, 101, 105, 116, 117, 121}) EXPECT_FALSE(Greyed(command)) << command;
}

// Every control speaks in the system's message font, not the bitmap system
// font, and so does a worker's progress bar.
TEST_F(MainWindowTest, ControlsUseTheSystemsMessageFont) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const HWND bar = reinterpret_cast<HWND>(static_cast<intptr_t>(widgetServices->ProgressCreate(0, 0, 100, 18)));
  ASSERT_NE(bar, nullptr);
  const std::pair<const char*, HWND> controls[] = {
      {"tree", treeWindow}, {"list", listWindow}, {"status", statusWindow}, {"progress", bar}};
  for (const auto& [name, control] : controls) {
    SCOPED_TRACE(name);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr) << "no font set: the system font";
    LOGFONTW used{};
    ASSERT_EQ(GetObjectW(font, sizeof used, &used), static_cast<int>(sizeof used));
    EXPECT_EQ(std::wstring(used.lfFaceName), std::wstring(metrics.lfMessageFont.lfFaceName));
    EXPECT_EQ(used.lfHeight, metrics.lfMessageFont.lfHeight);
    EXPECT_EQ(used.lfWeight, metrics.lfMessageFont.lfWeight);
  }
  widgetServices->ProgressDestroy(static_cast<ProgressBar>(reinterpret_cast<intptr_t>(bar)));
}

// The manifest asks for per-monitor DPI awareness (and the older per-monitor
// form for systems that know only that).
TEST(Win32Resources, ManifestIsPerMonitorDpiAware) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  const std::string manifest(bytes, SizeofResource(module, found));
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
}

TEST_F(MainWindowTest, LayoutFollowsTheClientSize) {
  // Sizes are given at 96 DPI and scaled to the window's; scripts/test-win.sh
  // runs this test a second time at 144 DPI and names it in QELVO_EXPECT_DPI.
  const UINT dpi = DpiOf(mainWindow);
  wchar_t expected[16] = {};
  if (GetEnvironmentVariableW(L"QELVO_EXPECT_DPI", expected, 16)) {
    ASSERT_EQ(dpi, static_cast<UINT>(_wtoi(expected))) << "the system did not take the DPI asked for";
  }
  const auto scaled = [dpi](int pixels) { return pixels * static_cast<int>(dpi) / 96; };
  MINMAXINFO limits{};
  SendMessageW(mainWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, scaled(500));
  EXPECT_EQ(limits.ptMinTrackSize.y, scaled(300));

  RECT frame = {0, 0, 800, 600};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, TRUE, 0);
  SetWindowPos(mainWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT client{};
  GetClientRect(mainWindow, &client);
  const WindowLayout layout =
      ComputeLayout(client.right, client.bottom, widgetServices->StatusBarHeight(), GetSystemMetrics(SM_CYEDGE));

  struct Pane {
    HWND window;
    PaneRect place;
  };
  for (const Pane& pane : {Pane{treeWindow, layout.tree}, Pane{listWindow, layout.list}}) {
    const RECT rect = RectInClient(pane.window);
    EXPECT_EQ(rect.left, pane.place.x);
    EXPECT_EQ(rect.top, pane.place.y);
    EXPECT_EQ(rect.right - rect.left, pane.place.width);
    EXPECT_EQ(rect.bottom - rect.top, pane.place.height);
  }
  int edges[2] = {};
  ASSERT_EQ(SendMessageW(statusWindow, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], layout.statusRightEdges[0]);
  EXPECT_EQ(edges[1], layout.statusRightEdges[1]);
  EXPECT_EQ(RectInClient(statusWindow).bottom, client.bottom) << "docked at the bottom";

  RECT listClient{};
  GetClientRect(listWindow, &listClient);
  // The year column is 50 pixels at 96 DPI and "#" 40, shown first; the name
  // column takes the rest without passing the list's edge (no horizontal
  // scroll bar).
  const LRESULT nameWidth = SendMessageW(listWindow, LVM_GETCOLUMNWIDTH, 0, 0);
  const LRESULT yearWidth = SendMessageW(listWindow, LVM_GETCOLUMNWIDTH, 1, 0);
  const LRESULT numberWidth = SendMessageW(listWindow, LVM_GETCOLUMNWIDTH, 2, 0);
  const LRESULT trackWidth = SendMessageW(listWindow, LVM_GETCOLUMNWIDTH, 3, 0);
  EXPECT_EQ(yearWidth, scaled(50));
  EXPECT_EQ(numberWidth, scaled(40));
  EXPECT_EQ(trackWidth, scaled(60));
  EXPECT_LE(nameWidth + yearWidth + numberWidth + trackWidth, listClient.right);
  EXPECT_GE(nameWidth + yearWidth + numberWidth + trackWidth, listClient.right - 4);
  // "#" first, the track beside the year.
  int order[4] = {};
  ASSERT_TRUE(SendMessageW(listWindow, LVM_GETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(order)));
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], 1);
  EXPECT_EQ(order[3], 3);
}

TEST_F(MainWindowTest, CommandsAndKeysOfTheWindowItself) {
  struct Case {
    int command;
    int abort;  // abortRequested afterwards
    bool quit;  // the quit message posted
  };
  const Case cases[] = {{99, 0, false}, {200, 0, false}, {122, 1, false}, {123, 1, false}, {105, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    abortRequested = 0;
    SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
    EXPECT_EQ(abortRequested.load(), c.abort);
    MSG message;
    EXPECT_EQ(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, c.quit);
  }

  SetFocus(listWindow);
  SendMessageW(mainWindow, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(GetFocus(), listWindow) << "only Tab moves the focus";
  SendMessageW(mainWindow, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), treeWindow);
}

// The command keys, pressed in the list as the loop meets them: F5 reloads
// what is on disk and Esc is Abort, greyed while idle.
TEST_F(MainWindowTest, CommandKeysChooseTheirCommands) {
  LoadAlbumFolder();
  SetFocus(listWindow);
  std::ofstream(fs::path(folder + L"\\c.txt")) << "added";
  auto press = [](WORD key) {
    MSG message{listWindow, WM_KEYDOWN, key, 0, 0, {}};
    DispatchUiMessage(message);
  };
  press(VK_F5);
  Pump();
  WaitForWorkersServingMessages();
  Pump();
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"Album", L"b.txt", L"c.txt"})) << "reloaded";

  abortRequested = 0;
  press(VK_ESCAPE);
  EXPECT_EQ(abortRequested.load(), 0) << "Abort is greyed while idle";
}

// A later start hands its command line over in WM_COPYDATA; the window
// loads that path from its loop. Other data is not taken.
TEST_F(MainWindowTest, LaterStartsPathIsLoadedHere) {
  LoadAlbumFolder();
  const std::wstring album = folder + L"\\Album";
  COPYDATASTRUCT other{0x1234, static_cast<DWORD>(album.size() * sizeof(wchar_t)), const_cast<wchar_t*>(album.data())};
  EXPECT_EQ(SendMessageW(mainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), FALSE);
  const std::wstring quoted = L"\"" + album + L"\"";
  COPYDATASTRUCT data{kLaterStartData, static_cast<DWORD>(quoted.size() * sizeof(wchar_t)),
                      const_cast<wchar_t*>(quoted.data())};
  EXPECT_EQ(SendMessageW(mainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
  Pump();
  WaitForWorkersServingMessages();
  Pump();
  EXPECT_EQ(SelectedTreeText(), album);
  EXPECT_EQ(ListNames(), std::vector<std::wstring>{L"01.mp3"});
}

// The dialog answered as a user would, from another thread while it is modal.
TEST_F(MainWindowTest, SortOptionsDialogShowsTheFormAndOkReturnsWhatWasSet) {
  SortOptionsForm form{};
  FillSortOptionsForm(&form);  // the defaults
  struct Seen {
    bool numbers = true;
    bool filesFirst = false;
    std::wstring prefixes, skip, typed;
    bool times = true;
  } seen;
  std::thread user([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && dialog == nullptr; ++i) {
      dialog = FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(UiText(kTextSortOptionsTitle)));
      if (dialog == nullptr) Sleep(10);
    }
    if (dialog == nullptr) return;
    // Found as it is made: read once it shows, its WM_INITDIALOG done.
    for (int i = 0; i < 500 && !IsWindowVisible(dialog); ++i) Sleep(10);
    wchar_t text[256] = {};
    seen.numbers = IsDlgButtonChecked(dialog, 1001) == BST_CHECKED;
    seen.filesFirst = IsDlgButtonChecked(dialog, 1002) == BST_CHECKED;
    GetDlgItemTextW(dialog, 1005, text, 256);
    seen.prefixes = text;
    GetDlgItemTextW(dialog, 1006, text, 256);
    seen.skip = text;
    SendMessageW(GetDlgItem(dialog, 1001), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(dialog, 1004), BM_CLICK, 0, 0);  // mixed
    SetDlgItemTextW(dialog, 1005, L"die |le\u2423");
    GetDlgItemTextW(dialog, 1005, text, 256);
    seen.typed = text;
    SetDlgItemTextW(dialog, 1006, L"");
    seen.times = IsDlgButtonChecked(dialog, 1011) == BST_CHECKED;
    SendMessageW(GetDlgItem(dialog, 1011), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  const int32_t accepted = widgetServices->ShowSortOptionsDialog(&form);
  user.join();
  EXPECT_FALSE(seen.numbers);
  EXPECT_TRUE(seen.filesFirst);
  EXPECT_EQ(seen.prefixes, L"the\u2423|a\u2423") << "the prefixes' blanks show";
  EXPECT_EQ(seen.skip, L"mcd");
  EXPECT_EQ(seen.typed, L"die\u2423|le\u2423");
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(form.numbers, 1);
  EXPECT_EQ(form.placement, kPlaceMixed);
  EXPECT_EQ(std::u16string(form.prefixes), u"die |le ") << "typed blanks show marked and are kept as blanks";
  EXPECT_EQ(std::u16string(form.skip), u"");
  EXPECT_FALSE(seen.times) << "times in play order: off by default";
  EXPECT_EQ(form.timesInOrder, 1);

  // Cancel leaves the form alone.
  std::thread cancel([] {
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && dialog == nullptr; ++i) {
      dialog = FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(UiText(kTextSortOptionsTitle)));
      if (dialog == nullptr) Sleep(10);
    }
    if (dialog == nullptr) return;
    SendMessageW(GetDlgItem(dialog, 1001), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(widgetServices->ShowSortOptionsDialog(&form), 0);
  cancel.join();
  EXPECT_EQ(form.numbers, 1);
}

// The player's choice in the same dialog: the profiles listed, the custom
// numbers editable only while custom is chosen, OK returning them.
TEST_F(MainWindowTest, SortOptionsDialogChoosesThePlayer) {
  SortOptionsForm form{};
  FillSortOptionsForm(&form);
  struct Seen {
    LRESULT profiles = 0, chosen = -1;
    bool filesEnabledAtFirst = true, filesEnabledForCustom = false;
    std::wstring files;
  } seen;
  std::thread user([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && dialog == nullptr; ++i) {
      dialog = FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(UiText(kTextSortOptionsTitle)));
      if (dialog == nullptr) Sleep(10);
    }
    if (dialog == nullptr) return;
    // Found as it is made: read once it shows, its WM_INITDIALOG done.
    for (int i = 0; i < 500 && !IsWindowVisible(dialog); ++i) Sleep(10);
    HWND player = GetDlgItem(dialog, 1007);
    seen.profiles = SendMessageW(player, CB_GETCOUNT, 0, 0);
    seen.chosen = SendMessageW(player, CB_GETCURSEL, 0, 0);
    seen.filesEnabledAtFirst = IsWindowEnabled(GetDlgItem(dialog, 1008));
    wchar_t text[32] = {};
    GetDlgItemTextW(dialog, 1008, text, 32);
    seen.files = text;
    SendMessageW(player, CB_SETCURSEL, kPlayerCustom, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1007, CBN_SELCHANGE), reinterpret_cast<LPARAM>(player));
    seen.filesEnabledForCustom = IsWindowEnabled(GetDlgItem(dialog, 1008));
    SetDlgItemTextW(dialog, 1008, L"31");
    SetDlgItemTextW(dialog, 1010, L"4");
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  const int32_t accepted = widgetServices->ShowSortOptionsDialog(&form);
  user.join();
  EXPECT_EQ(seen.profiles, kPlayerProfileCount);
  EXPECT_EQ(seen.chosen, kPlayerGeneric);
  EXPECT_FALSE(seen.filesEnabledAtFirst);
  EXPECT_TRUE(seen.filesEnabledForCustom);
  EXPECT_EQ(seen.files, L"255");
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(form.player, kPlayerCustom);
  EXPECT_EQ(std::u16string(form.playerFiles), u"31");
  EXPECT_EQ(std::u16string(form.playerFolders), u"255");
  EXPECT_EQ(std::u16string(form.playerDepth), u"4");
}

// The playlist dialog: the form's choices shown, OK returns the user's.
TEST_F(MainWindowTest, PlaylistDialogShowsTheFormAndOkReturnsWhatWasSet) {
  PlaylistForm form{};
  FillPlaylistForm(&form);  // the defaults
  struct Seen {
    bool m3u8 = false, slash = false, extinf = false, perFolder = true;
  } seen;
  std::thread user([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && dialog == nullptr; ++i) {
      dialog = FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(UiText(kTextPlaylistTitle)));
      if (dialog == nullptr) Sleep(10);
    }
    if (dialog == nullptr) return;
    seen = {IsDlgButtonChecked(dialog, 1101) == BST_CHECKED, IsDlgButtonChecked(dialog, 1103) == BST_CHECKED,
            IsDlgButtonChecked(dialog, 1105) == BST_CHECKED, IsDlgButtonChecked(dialog, 1106) == BST_CHECKED};
    SendMessageW(GetDlgItem(dialog, 1102), BM_CLICK, 0, 0);  // .m3u
    SendMessageW(GetDlgItem(dialog, 1104), BM_CLICK, 0, 0);  // backslash
    SendMessageW(GetDlgItem(dialog, 1105), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(dialog, 1106), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  const int32_t accepted = widgetServices->ShowPlaylistDialog(&form);
  user.join();
  EXPECT_TRUE(seen.m3u8);
  EXPECT_TRUE(seen.slash);
  EXPECT_TRUE(seen.extinf);
  EXPECT_FALSE(seen.perFolder);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(form.format, kPlaylistM3u);
  EXPECT_EQ(form.separator, kSeparatorBackslash);
  EXPECT_EQ(form.extinf, 0);
  EXPECT_EQ(form.perFolder, 1);
}

TEST_F(MainWindowTest, LoadFillsTreeListAndStatus) {
  LoadAlbumFolder();
  EXPECT_EQ(SendMessageW(treeWindow, TVM_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SelectedTreeText(), folder);
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"Album", L"b.txt"})) << "a folder's bare name";
  // The system's icons of a folder and a file, beside the names in the list and the tree.
  const int folderIcon = ShellIconIndex(true), fileIcon = ShellIconIndex(false);
  ASSERT_GE(folderIcon, 0);
  ASSERT_GE(fileIcon, 0);
  EXPECT_NE(folderIcon, fileIcon);
  HIMAGELIST system = reinterpret_cast<HIMAGELIST>(SendMessageW(listWindow, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  ASSERT_NE(system, nullptr);
  EXPECT_GT(ImageList_GetImageCount(system), std::max(folderIcon, fileIcon));
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(treeWindow, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), system);
  EXPECT_EQ(ListImages(), (std::vector<int>{folderIcon, fileIcon}));
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(treeWindow, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item != nullptr;
       item = reinterpret_cast<HTREEITEM>(SendMessageW(treeWindow, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE,
                                                       reinterpret_cast<LPARAM>(item)))) {
    TVITEMW info{};
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.hItem = item;
    ASSERT_TRUE(SendMessageW(treeWindow, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.iImage, folderIcon);
    EXPECT_EQ(info.iSelectedImage, folderIcon);
  }
  EXPECT_EQ(StatusText(0), L" フォルダ数 : 2   ファイル数 : 2");
  EXPECT_EQ(StatusText(1), L" アイテム数 : 2   選択アイテム数 : 0");
  // Each part's tooltip holds its whole text, for a part narrower than it.
  wchar_t tip[kMaxPath] = {};
  SendMessageW(statusWindow, SB_GETTIPTEXTW, MAKEWPARAM(0, kMaxPath), reinterpret_cast<LPARAM>(tip));
  EXPECT_EQ(std::wstring(tip), StatusText(0));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(progressBar))))
      << "the load's bar is gone";
  EXPECT_TRUE(Greyed(122));
  EXPECT_FALSE(Greyed(101));
  EXPECT_TRUE(Greyed(103)) << "a folder, not a drive root";
}

// Command 130 on its worker: the question in a real box, and on Yes the
// AppleDouble file leaves the disk, the list and the menu, the window
// busy meanwhile and idle again after.
TEST_F(MainWindowTest, MacLeftoversGoOnAWorkerAfterAYes) {
  LoadAlbumFolder();
  std::string appleDouble("\x00\x05\x16\x07\x00\x02\x00\x00", 8);
  appleDouble.resize(4096, '\0');
  std::ofstream(fs::path(folder + L"\\._b.txt"), std::ios::binary) << appleDouble;
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(102, 0), 0);  // reload: the load finds it
  WaitForWorkersServingMessages();
  Pump();
  ASSERT_FALSE(Greyed(130)) << "the load found the leftover";
  ASSERT_EQ(ListNames().size(), 3u);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(ListRowLook(row), ListText(row, 0) == L"._b.txt" ? kRowLookMacLeftover : kRowLookPlain) << row;
  // The list asks its parent for a row's tip: the leftover's says what it is, the others' nothing.
  for (int row = 0; row < 3; ++row) {
    wchar_t tip[256] = {};
    NMLVGETINFOTIPW asked{};
    asked.hdr.hwndFrom = listWindow;
    asked.hdr.idFrom = 501;
    asked.hdr.code = LVN_GETINFOTIPW;
    asked.pszText = tip;
    asked.cchTextMax = 256;
    asked.iItem = row;
    SendMessageW(mainWindow, WM_NOTIFY, 501, reinterpret_cast<LPARAM>(&asked));
    const bool leftover = ListText(row, 0) == L"._b.txt";
    EXPECT_EQ(std::wstring(tip), leftover ? reinterpret_cast<const wchar_t*>(UiText(kTextListMacLeftoverTip)) : L"")
        << row;
  }

  std::wstring asked;
  std::thread user = ClickWhenABoxShows(IDYES, &asked);
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(130, 0), 0);
  WaitForWorkersServingMessages();
  user.join();
  Pump();
  EXPECT_NE(asked.find(L"Macの不要ファイル"), std::wstring::npos) << asked.size();
  EXPECT_FALSE(fs::exists(fs::path(folder + L"\\._b.txt")));
  EXPECT_TRUE(fs::exists(fs::path(folder + L"\\b.txt")));
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"Album", L"b.txt"}));
  EXPECT_EQ(StatusText(0), L"Mac不要ファイル 1 個を削除しました");
  EXPECT_TRUE(Greyed(130));
  EXPECT_FALSE(Greyed(101)) << "idle again";
  EXPECT_TRUE(Greyed(122));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(progressBar)))) << "the bar is gone";
}

// The track column: a tagged file's number beside the year, nothing for a
// folder or an untagged file; the empty window's hint until the load.
TEST_F(MainWindowTest, TrackColumnAndTheHintOfAnEmptyWindow) {
  ASSERT_NE(ListHintText(), nullptr);
  EXPECT_EQ(std::u16string(ListHintText()), std::u16string(UiText(kTextListEmptyHint)));
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  folder = std::wstring(temp) + L"qelvo-track-" + std::to_wstring(GetCurrentProcessId());
  fs::create_directories(folder + L"\\Sub");
  // ID3v2.3: a TRCK frame "5/9", text encoding 0.
  const std::string frame = std::string("TRCK") + std::string("\0\0\0\x04\0\0", 6) + std::string("\0" "5/9", 4);
  const std::string tag = std::string("ID3\x03\0\0", 6) + std::string("\0\0\0", 3) + char(frame.size()) + frame;
  std::ofstream(fs::path(folder + L"\\a.mp3"), std::ios::binary) << tag << std::string(300, 'U');
  std::ofstream(fs::path(folder + L"\\b.mp3"), std::ios::binary) << std::string(300, 'U');
  const std::wstring quoted = L"\"" + folder + L"\"";
  TakeCommandLine(reinterpret_cast<const char16_t*>(quoted.c_str()));
  Pump();
  WaitForWorkersServingMessages();
  Pump();
  EXPECT_EQ(ListHintText(), nullptr);
  const std::vector<std::wstring> names = ListNames();
  ASSERT_EQ(names.size(), 3u);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(ListText(row, 3), names[row] == L"a.mp3" ? L"5" : L"") << names[row].size();
}

// The arrow keys go along the menu bar past its blank spacers, as past a
// separator: from the last popup to [Save], from [Down] to [Abort].
TEST_F(MainWindowTest, ArrowKeysPassTheMenuBarsSpacers) {
  HMENU bar = GetMenu(mainWindow);
  ASSERT_NE(bar, nullptr);
  auto positionOf = [bar](UINT command) {
    for (int position = 0; position < GetMenuItemCount(bar); ++position)
      if (GetMenuItemID(bar, position) == command) return position;
    return -1;
  };
  const int save = positionOf(kCommandSaveButton), abortButton = positionOf(kCommandAbortButton);
  ASSERT_GT(save, 0);
  auto highlighted = [bar] {
    for (int position = 0; position < GetMenuItemCount(bar); ++position)
      if (GetMenuState(bar, position, MF_BYPOSITION) & MF_HILITE) return position;
    return -1;
  };
  std::vector<int> seen;
  std::thread keys([&] {
    // The menu loop runs in the window's thread; the keys reach it through its queue.
    for (int tries = 0; tries < 200 && highlighted() < 0; ++tries) Sleep(10);
    auto press = [](WPARAM key) {
      PostMessageW(mainWindow, WM_KEYDOWN, key, 0);
      PostMessageW(mainWindow, WM_KEYUP, key, 0xC0000000);
      Sleep(100);
    };
    seen.push_back(highlighted());  // the first popup
    for (int step = 0; step < 7; ++step) {
      press(VK_RIGHT);
      seen.push_back(highlighted());
    }
    press(VK_ESCAPE);
    press(VK_ESCAPE);
  });
  SendMessageW(mainWindow, WM_SYSCOMMAND, SC_KEYMENU, 0);  // Alt pressed alone: the menu loop
  keys.join();
  Pump();
  // File, Edit, Tools, then [Save] [Reload] [Up] [Down], then [Abort].
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, save, save + 1, save + 2, save + 3, abortButton}));
}

// Highlighted in its popup, the batch sort by name tells its rule across the status bar.
TEST_F(MainWindowTest, BatchSortByNameTellsItsRuleInTheStatusBar) {
  const std::wstring before = StatusText(0);
  HMENU menu = GetSubMenu(GetMenu(mainWindow), 1);
  SendMessageW(mainWindow, WM_MENUSELECT, MAKEWPARAM(kCommandBatchByName, MF_STRING | MF_HILITE),
               reinterpret_cast<LPARAM>(menu));
  EXPECT_TRUE(SendMessageW(statusWindow, SB_ISSIMPLE, 0, 0));
  EXPECT_EQ(StatusText(0), reinterpret_cast<const wchar_t*>(UiText(kTextTipBatchByName)));
  SendMessageW(mainWindow, WM_MENUSELECT, MAKEWPARAM(kCommandBatchByYear, MF_STRING | MF_HILITE),
               reinterpret_cast<LPARAM>(menu));
  EXPECT_FALSE(SendMessageW(statusWindow, SB_ISSIMPLE, 0, 0)) << "an item without a tip";
  EXPECT_EQ(StatusText(0), before);
  SendMessageW(mainWindow, WM_MENUSELECT, MAKEWPARAM(kCommandBatchByName, MF_STRING | MF_HILITE),
               reinterpret_cast<LPARAM>(menu));
  SendMessageW(mainWindow, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
  EXPECT_FALSE(SendMessageW(statusWindow, SB_ISSIMPLE, 0, 0));
  EXPECT_EQ(StatusText(0), before);
}

// The years of the listed folders come from a worker: the list shows the
// names while the drive holds the reads, each year once it is read.
TEST_F(MainWindowTest, ListedFoldersYearsArriveFromAWorker) {
  LoadAlbumFolder();
  fs::create_directories(folder + L"\\A\\Abbey Road");
  fs::create_directories(folder + L"\\A\\Blue");
  std::ofstream(fs::path(folder + L"\\A\\Abbey Road\\01.mp3"), std::ios::binary) << id3::Mp3WithYear("1969");
  std::ofstream(fs::path(folder + L"\\A\\Blue\\01.mp3"), std::ios::binary) << id3::Mp3WithYear("1971");
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(102, 0), 0);  // reload: the load finds them
  WaitForWorkersServingMessages();
  Pump();
  int32_t a = -1;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i]->isFolder && std::u16string(EntryTable[i]->name) == u"A") a = i;
  ASSERT_GE(a, 0);

  struct Drive {
    Drive() { InstallSlowDrive(std::chrono::microseconds(0)); }
    ~Drive() {
      ReleaseFileOpens();
      WaitForWorkersServingMessages();
      RemoveSlowDrive();
    }
  } drive;
  HoldFileOpens();
  widgetServices->TreeSelect(EntryTable[a]->treeItem);
  Pump();
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"Abbey Road", L"Blue"}));
  EXPECT_EQ(ListText(0, 1), L"");
  for (int tries = 0; tries < 1000 && FileOpensWaiting() == 0; ++tries) {
    Sleep(5);
    Pump();
  }
  ASSERT_EQ(FileOpensWaiting(), 1);
  EXPECT_EQ(ListText(0, 1), L"") << "the window went on while the drive held the read";
  ReleaseFileOpens();
  WaitForWorkersServingMessages();
  Pump();
  EXPECT_EQ(ListText(0, 1), L"1969");
  EXPECT_EQ(ListText(1, 1), L"1971");
}

// Keys reach the portable handler through the list's own notifications;
// Alt+Down is a system key, which Wine's list does not report itself.
TEST_F(MainWindowTest, ListKeysMoveThroughTheTreeAndTheOrder) {
  LoadAlbumFolder();
  ASSERT_EQ(ListNames().size(), 2u);
  SetFocus(listWindow);
  Pump();
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETSELECTEDCOUNT, 0, 0), 1) << "focus selects row 0";

  PostMessageW(listWindow, WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(SelectedTreeText(), L"Album");
  EXPECT_EQ(ListNames(), std::vector<std::wstring>{L"01.mp3"});

  PostMessageW(listWindow, WM_KEYDOWN, VK_BACK, 0);
  Pump();
  EXPECT_EQ(SelectedTreeText(), folder);
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETITEMSTATE, 0, LVIS_SELECTED), LVIS_SELECTED)
      << "the folder left is selected";

  PressAltDownInList();
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"b.txt", L"Album"}));
  EXPECT_EQ(std::u16string(EntryTable[1]->name), u"b.txt") << "the table moved too";
}

// The mark of unsaved edits goes with the tree's items: a reload whose
// question is answered No (discard) leaves no item drawn marked, whichever
// handles the control gives the new items.
TEST_F(MainWindowTest, AReloadLeavesNoFolderMarked) {
  LoadAlbumFolder();
  ASSERT_EQ(TreeMarkedCount(), 0);
  widgetServices->ListSetRowState(0, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kCommandMoveDown, 0), 0);
  Pump();
  ASSERT_EQ(ListNames(), (std::vector<std::wstring>{L"b.txt", L"Album"}));
  EXPECT_EQ(TreeMarkedCount(), 1) << "the root has edits";
  std::wstring asked;
  std::thread user = ClickWhenABoxShows(IDNO, &asked);
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kCommandReload, 0), 0);
  WaitForWorkersServingMessages();
  user.join();
  Pump();
  EXPECT_FALSE(asked.empty());
  EXPECT_EQ(ListNames(), (std::vector<std::wstring>{L"Album", L"b.txt"}));
  EXPECT_EQ(TreeMarkedCount(), 0);
}

// Ctrl+Z and Ctrl+Y reach Undo and Redo through the accelerator table from
// the list, as the loop meets them: a move taken back and made again, the
// menu items and the title following; the Edit menu's items do the same.
TEST_F(MainWindowTest, CtrlZAndCtrlYUndoAndRedoAMove) {
  LoadAlbumFolder();
  const std::vector<std::wstring> loaded = {L"Album", L"b.txt"};
  const std::vector<std::wstring> moved = {L"b.txt", L"Album"};
  ASSERT_EQ(ListNames(), loaded);
  EXPECT_TRUE(Greyed(kCommandUndo));
  EXPECT_TRUE(Greyed(kCommandRedo));
  SetFocus(listWindow);
  Pump();
  PressAltDownInList();
  ASSERT_EQ(ListNames(), moved);
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETITEMSTATE, 1, LVIS_SELECTED), LVIS_SELECTED) << "the album moved down";
  EXPECT_FALSE(Greyed(kCommandUndo));
  EXPECT_TRUE(Greyed(kCommandRedo));

  auto title = [] {
    wchar_t text[64] = {};
    GetWindowTextW(mainWindow, text, 64);
    return std::wstring(text);
  };
  auto pressWithControl = [](WORD key) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MSG message{listWindow, WM_KEYDOWN, key, 0, 0, {}};
    DispatchUiMessage(message);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    Pump();
  };
  EXPECT_EQ(title(), L"*Qelvo");
  pressWithControl('Z');
  EXPECT_EQ(ListNames(), loaded);
  EXPECT_EQ(std::u16string(EntryTable[1]->name), u"Album") << "the table went back too";
  EXPECT_EQ(title(), L"Qelvo");
  EXPECT_TRUE(Greyed(kCommandUndo));
  EXPECT_FALSE(Greyed(kCommandRedo));
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETITEMSTATE, 0, LVIS_SELECTED), LVIS_SELECTED)
      << "the moved row, the album, selected where it stood";
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);

  pressWithControl('Y');
  EXPECT_EQ(ListNames(), moved);
  EXPECT_EQ(title(), L"*Qelvo");
  EXPECT_FALSE(Greyed(kCommandUndo));
  EXPECT_TRUE(Greyed(kCommandRedo));

  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kCommandUndo, 0), 0);
  EXPECT_EQ(ListNames(), loaded);
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kCommandRedo, 0), 0);
  EXPECT_EQ(ListNames(), moved);
}

// A move of folders puts the tree's own items in the table's order, each
// with its entry's index as its data; the selection stays on the folder shown.
// Its undoing puts them back, the mark of unsaved edits gone from the root.
TEST_F(MainWindowTest, AMoveOfFoldersReordersTheTreesItems) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  folder = std::wstring(temp) + L"qelvo-window-" + std::to_wstring(GetCurrentProcessId());
  for (const wchar_t* name : {L"\\Album", L"\\Bonus", L"\\Bonus\\Inner"}) fs::create_directories(folder + name);
  const std::wstring quoted = L"\"" + folder + L"\"";
  TakeCommandLine(reinterpret_cast<const char16_t*>(quoted.c_str()));
  Pump();
  WaitForWorkersServingMessages();
  Pump();
  const auto children = [] {
    std::vector<std::pair<HTREEITEM, std::wstring>> found;
    const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(treeWindow, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (auto item = reinterpret_cast<HTREEITEM>(
             SendMessageW(treeWindow, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
         item != nullptr;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(treeWindow, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      wchar_t text[kMaxPath] = {};
      TVITEMW info{};
      info.mask = TVIF_TEXT | TVIF_PARAM;
      info.hItem = item;
      info.pszText = text;
      info.cchTextMax = kMaxPath;
      SendMessageW(treeWindow, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
      EXPECT_EQ(std::u16string(EntryTable[info.lParam]->name), reinterpret_cast<const char16_t*>(text));
      found.push_back({item, text});
    }
    return found;
  };
  const auto loaded = children();
  ASSERT_EQ(loaded.size(), 2u);
  ASSERT_EQ(loaded[0].second, L"Album");
  const auto bonus = loaded[1].first;
  SendMessageW(treeWindow, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(bonus));  // as the user opens it
  SetFocus(listWindow);
  Pump();
  PressAltDownInList();
  ASSERT_EQ(ListNames(), (std::vector<std::wstring>{L"Bonus", L"Album"}));
  const auto moved = children();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0], loaded[1]) << "the same item, moved";
  EXPECT_EQ(moved[1], loaded[0]);
  EXPECT_EQ(SendMessageW(treeWindow, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(bonus), TVIS_EXPANDED) & TVIS_EXPANDED,
            static_cast<LRESULT>(TVIS_EXPANDED));
  EXPECT_EQ(SelectedTreeText(), folder);
  EXPECT_EQ(TreeMarkedCount(), 1) << "the root has edits";

  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kCommandUndo, 0), 0);
  Pump();
  ASSERT_EQ(ListNames(), (std::vector<std::wstring>{L"Album", L"Bonus"}));
  EXPECT_EQ(children(), loaded);
  EXPECT_EQ(SendMessageW(treeWindow, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(bonus), TVIS_EXPANDED) & TVIS_EXPANDED,
            static_cast<LRESULT>(TVIS_EXPANDED));
  EXPECT_EQ(SelectedTreeText(), folder);
  EXPECT_EQ(TreeMarkedCount(), 0) << "the loaded order again";
}

// What a worker asks of the window runs on the user-interface thread; the
// worker's progress bar is its own and goes away with it. Its steps reach
// the control in batches, and land where the control's own steps would.
TEST_F(MainWindowTest, WorkerCallsRunOnTheUiThreadAndItsBarGoesWithIt) {
  struct Seen {
    DWORD worker, callThread, barThread;
    LRESULT rangeHigh, position, wrapped, wrappedByControl;
    HWND bar;
  };
  static Seen seen;
  seen = {};
  widgetServices->StartDetachedWorker(
      [](intptr_t) -> uint32_t {
        seen.worker = GetCurrentThreadId();
        RunOnUiThread([] { seen.callThread = GetCurrentThreadId(); });
        const ProgressBar bar = widgetServices->ProgressCreate(10, 10, 100, 16);
        seen.bar = reinterpret_cast<HWND>(static_cast<intptr_t>(bar));
        seen.barThread = GetWindowThreadProcessId(seen.bar, nullptr);
        widgetServices->ProgressSetStep(bar, 1);
        widgetServices->ProgressSetRange(bar, 0, 200000);
        widgetServices->ProgressSetPos(bar, 100000);
        widgetServices->ProgressStep(bar);
        widgetServices->MenuSetEnabled(kCommandSaveQuick, 0);  // the worker waits: its bar shows where it is
        seen.rangeHigh = SendMessageW(seen.bar, PBM_GETRANGE, FALSE, 0);
        seen.position = SendMessageW(seen.bar, PBM_GETPOS, 0, 0);

        HWND control = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 100, 16, mainWindow,
                                       nullptr, nullptr, nullptr);
        SendMessageW(control, PBM_SETRANGE32, 7, 107);
        SendMessageW(control, PBM_SETSTEP, 3, 0);
        widgetServices->ProgressSetRange(bar, 7, 107);
        widgetServices->ProgressSetStep(bar, 3);
        for (int i = 0; i < 250; ++i) {
          widgetServices->ProgressStep(bar);
          SendMessageW(control, PBM_STEPIT, 0, 0);
        }
        widgetServices->MenuRedraw();
        seen.wrapped = SendMessageW(seen.bar, PBM_GETPOS, 0, 0);
        seen.wrappedByControl = SendMessageW(control, PBM_GETPOS, 0, 0);
        DestroyWindow(control);

        widgetServices->StatusSetText(0, u"作業中");
        widgetServices->FocusList();
        return 0;
      },
      0);
  WaitForWorkersServingMessages();
  Pump();

  EXPECT_NE(seen.worker, uiThreadId);
  EXPECT_EQ(seen.callThread, uiThreadId);
  EXPECT_EQ(seen.barThread, seen.worker);
  EXPECT_EQ(seen.rangeHigh, 200000) << "a 32-bit range";
  EXPECT_EQ(seen.position, 100001);
  EXPECT_EQ(seen.wrapped, seen.wrappedByControl);
  EXPECT_FALSE(IsWindow(seen.bar));
  EXPECT_TRUE(Greyed(kCommandSaveQuick));
  EXPECT_EQ(StatusText(0), L"作業中");
  EXPECT_EQ(GetFocus(), listWindow);
  EXPECT_EQ(RunningWorkerCount(), 0);
}

// The common progress model holds what the control holds: its defaults,
// a position kept in the range, and every step, past either end included.
TEST_F(MainWindowTest, ProgressModelFollowsTheControl) {
  HWND control = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 0, 100, 16, mainWindow, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  const ProgressModel fresh;
  PBRANGE range{};
  SendMessageW(control, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, fresh.minimum);
  EXPECT_EQ(range.iHigh, fresh.maximum);
  EXPECT_EQ(SendMessageW(control, PBM_GETPOS, 0, 0), fresh.position);
  EXPECT_EQ(SendMessageW(control, PBM_SETSTEP, fresh.step, 0), fresh.step) << "the step it had";

  struct Case {
    int32_t minimum, maximum, start, step, steps;
  };
  const Case cases[] = {
      {0, 100, 0, 1, 250},     {0, 10, 0, 4, 12},   {0, 10, 0, 5, 6},    {0, 10, 0, 25, 6},
      {7, 107, 100001, 3, 250}, {-5, 5, -5, 3, 12}, {0, 10, 5, -3, 12},  {0, 3, 0, -5, 8},
      {0, 10, 3, 0, 2},        {5, 5, 5, 1, 3},     {5, 5, 5, -1, 3},    {10, 0, 3, 1, 4},
      {10, 0, 3, 5, 4},        {0, 10, 25, 1, 2},   {0, 10, -5, 1, 2},   {0, 200000, 100000, 7, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " from " +
                 std::to_string(c.start) + " by " + std::to_string(c.step));
    ProgressModel model = fresh;
    SendMessageW(control, PBM_SETRANGE32, fresh.minimum, fresh.maximum);
    SendMessageW(control, PBM_SETPOS, fresh.position, 0);
    SendMessageW(control, PBM_SETRANGE32, c.minimum, c.maximum);
    SetRange(model, c.minimum, c.maximum);
    SendMessageW(control, PBM_SETPOS, c.start, 0);
    SetPos(model, c.start);
    SendMessageW(control, PBM_SETSTEP, c.step, 0);
    model.step = c.step;
    ASSERT_EQ(SendMessageW(control, PBM_GETPOS, 0, 0), model.position);
    ProgressModel batched = model;
    for (int32_t i = 0; i < c.steps; ++i) {
      SendMessageW(control, PBM_STEPIT, 0, 0);
      Step(model);
      ASSERT_EQ(SendMessageW(control, PBM_GETPOS, 0, 0), model.position) << "step " << i + 1;
    }
    Step(batched, c.steps);
    EXPECT_EQ(batched.position, model.position) << "the steps at once";
  }
  DestroyWindow(control);
}

// The system's box offers exactly the buttons that the common mapping
// gives for a style, the first as its default, and answers with the button
// clicked; closed, it answers as a dismissed box does.
TEST_F(MainWindowTest, MessageBoxButtonsAreTheCommonMapping) {
  struct Case {
    uint32_t style;
    int32_t click;  // the button clicked; 0: the box is closed
  };
  const Case cases[] = {
      {MB_OK | MB_ICONWARNING, IDOK},       {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_ICONINFORMATION, 0}, {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
      {MB_YESNOCANCEL, IDNO},                {MB_YESNOCANCEL, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION, 0}, {MB_YESNO, IDYES},
      {MB_YESNO | MB_ICONERROR, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + ", button " + std::to_string(c.click));
    std::vector<int32_t> offered;
    int32_t defaultButton = 0;
    bool found = false;
    std::thread user([&] {
      HWND box = nullptr;
      for (int tries = 0; tries < 1000 && (box == nullptr || !IsWindowVisible(box)); ++tries) {
        Sleep(10);
        box = FindWindowW(L"#32770", L"Qelvo");
      }
      if (box == nullptr) return;
      found = true;
      for (int32_t id = IDOK; id <= IDNO; ++id) {
        HWND button = GetDlgItem(box, id);
        if (button == nullptr || !IsWindowVisible(button)) continue;
        offered.push_back(id);
        if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defaultButton = id;
      }
      if (c.click != 0) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(c.click, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, c.click)));
      } else {
        PostMessageW(box, WM_CLOSE, 0, 0);
      }
    });
    const int32_t answer = widgetServices->ShowMessage(u"箱", c.style);
    user.join();
    ASSERT_TRUE(found);
    const BoxButtons& buttons = ButtonsOf(c.style);
    std::vector<int32_t> expected(buttons.answers, buttons.answers + buttons.count);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(defaultButton, buttons.answers[0]);
    EXPECT_EQ(answer, c.click != 0 ? c.click : buttons.dismissed);
  }
}

// Closing asks a load or sort to stop and waits for it; a save is never
// cut off: the window goes only when the save has ended.
TEST_F(MainWindowTest, ClosingWaitsForTheWorker) {
  static std::atomic<int> steps;
  static std::atomic<bool> ended;
  struct Case {
    int32_t saving;
    bool allSteps;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.saving ? "saving" : "loading");
    if (!IsWindow(mainWindow)) {
      ResetApplicationState();
      ASSERT_NE(CreateMainWindow(GetModuleHandleW(nullptr)), nullptr);
      ShowWindow(mainWindow, SW_SHOW);
      Pump();
    }
    steps = 0;
    ended = false;
    saveRunning = c.saving;
    abortRequested = 0;
    widgetServices->StartDetachedWorker(
        [](intptr_t) -> uint32_t {
          for (int i = 0; i < 40 && (saveRunning || !abortRequested); ++i) {
            widgetServices->StatusSetText(1, u"step");  // a call served by the waiting window
            Sleep(5);
            ++steps;
          }
          ended = true;
          return 0;
        },
        0);
    Sleep(20);
    SendMessageW(mainWindow, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(RunningWorkerCount(), 0);
    EXPECT_EQ(steps == 40, c.allSteps) << steps << " steps";
    saveRunning = 0;
    Pump();
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  InstallWin32Widgets();
  if (!RegisterMainWindowClass(GetModuleHandleW(nullptr))) return 1;
  return RUN_ALL_TESTS();
}
