// The main window: class, creation and window procedure. Every message is
// turned into a call of the portable user interface.
//
// The core's headers come before windows.h, whose macros and GDI names
// (PaneRect) would clash with theirs.
#include "app/command_table.h"
#include "app/commands.h"
#include "app/input.h"
#include "app/view/content_list.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/main_window.h"
#include "app/notifications.h"
#include "frontends/win32/win32_window.h"

#include <commctrl.h>

#include <string>
#include <vector>

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
HWND treeWindow = nullptr;
HWND listWindow = nullptr;
HWND statusWindow = nullptr;
DWORD uiThreadId = 0;

namespace {

constexpr LONG kMinimumWidth = 500;
constexpr LONG kMinimumHeight = 300;

// Set once the user has closed the window: nothing new may start.
bool closing = false;
// What the last later start handed over, until its posted message is served.
std::u16string laterStart;
// Set when the list reports a key (LVN_KEYDOWN) while a key message is dispatched.
bool listReportedKey = false;

TreeNotification TranslateTreeNotification(const NMHDR& header) {
  TreeNotification notification{static_cast<int32_t>(header.code), nullptr, 0};
  if (header.code == TVN_SELCHANGEDW) {
    notification.newItem = reinterpret_cast<const NMTREEVIEWW&>(header).itemNew.hItem;
  } else if (header.code == TVN_KEYDOWN) {
    notification.key = reinterpret_cast<const NMTVKEYDOWN&>(header).wVKey;
  }
  return notification;
}

ListNotification TranslateListNotification(const NMHDR& header) {
  ListNotification notification{static_cast<int32_t>(header.code), 0, -1, -1};
  switch (header.code) {
    case LVN_KEYDOWN:
      notification.key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
      break;
    case NM_DBLCLK:
    case NM_CLICK:
      notification.item = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
      break;
    case LVN_COLUMNCLICK:
      notification.column = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem;
      break;
    default:
      break;
  }
  return notification;
}

void OnNotify(const NMHDR& header) {
  if (header.hwndFrom == nullptr) return;
  if (header.hwndFrom == treeWindow) {
    OnTreeNotify(TranslateTreeNotification(header));
  } else if (header.hwndFrom == listWindow) {
    if (header.code == LVN_KEYDOWN) listReportedKey = true;
    OnListNotify(TranslateListNotification(header));
  }
}

// The command keys of the common table as an accelerator table, made once.
HACCEL CommandKeyTable() {
  static HACCEL table = [] {
    std::vector<ACCEL> keys;
    for (size_t i = 0; i < kCommandRowCount; ++i) {
      const uint32_t bound = kCommandRows[i].key;
      if (bound == 0 || (bound & kKeyInList)) continue;  // the list's own keys reach OnListNotify
      keys.push_back({static_cast<BYTE>(FVIRTKEY | ((bound & kKeyControl) ? FCONTROL : 0) | ((bound & kKeyAlt) ? FALT : 0)),
                      static_cast<WORD>(bound & kKeyCodeMask), static_cast<WORD>(kCommandRows[i].id)});
    }
    return CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
  }();
  return table;
}

void OnClose(HWND window) {
  if (closing) return;  // already waiting for the workers
  if (!MayCloseWindow()) return;
  closing = true;
  EndWorkers();
  DestroyWindow(window);
}

}  // namespace

UINT WindowDpi(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  static const auto forWindow = reinterpret_cast<ForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return forWindow != nullptr ? forWindow(window) : 0;
}

UINT DpiOf(HWND window) {
  if (const UINT dpi = WindowDpi(window)) return dpi;
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

int32_t ScaledForDpi(int32_t pixels, UINT dpi) { return static_cast<int32_t>(int64_t{pixels} * dpi / kBaseDpi); }

int32_t UnscaledForDpi(int32_t pixels, UINT dpi) {
  return static_cast<int32_t>(int64_t{pixels} * kBaseDpi / (dpi != 0 ? dpi : kBaseDpi));
}

void RunOnUiThread(const std::function<void()>& call) {
  if (mainWindow == nullptr || GetCurrentThreadId() == uiThreadId) {
    call();
    return;
  }
  ShowPendingProgress();
  SendMessageW(mainWindow, kRunCallMessage, 0, reinterpret_cast<LPARAM>(&call));
}

void DispatchUiMessage(const MSG& message) {
  if (mainWindow != nullptr && TranslateAcceleratorW(mainWindow, CommandKeyTable(), const_cast<MSG*>(&message)))
    return;  // a command key: WM_COMMAND has been sent
  TranslateMessage(&message);
  if (message.message != WM_SYSKEYDOWN || message.hwnd != listWindow || listWindow == nullptr) {
    DispatchMessageW(&message);
    return;
  }
  // A key with Alt held (Alt+Up, Alt+Down) is a system key. A list that
  // does not report system keys itself (Wine's) has it reported here, once,
  // while the key state still shows Alt down.
  listReportedKey = false;
  DispatchMessageW(&message);
  if (!listReportedKey) OnListNotify({kListKeyDown, static_cast<uint32_t>(message.wParam), -1, -1});
}

void EndWorkers() {
  OnCloseRequested();
  WaitForWorkersServingMessages();
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      mainWindow = window;
      MessageFont(WindowDpi(window));
      OnCreateMainWindow();
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(window, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SIZE:
      LayoutWindow(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
      return 0;
    case WM_SHOWWINDOW:
      OnShowMainWindow();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize.x = ScaledForDpi(kMinimumWidth, DpiOf(window));
      limits->ptMinTrackSize.y = ScaledForDpi(kMinimumHeight, DpiOf(window));
      return 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom == treeWindow && header->code == NM_CUSTOMDRAW) return DrawTreeNumbers(header);
      if (header->hwndFrom == listWindow && header->code == NM_CUSTOMDRAW) return DrawListRows(header);
      if (header->hwndFrom == listWindow && header->code == LVN_GETINFOTIPW) {
        FillListTip(header);
        return 0;
      }
      OnNotify(*header);
      return 0;
    }
    case WM_MEASUREITEM:
      if (MeasureMenuSpacer(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_DRAWITEM:
      if (DrawMenuSpacer(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_MENUSELECT:
      ShowMenuTip(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
      return 0;
    case WM_KEYDOWN:
      OnMainWindowKey(static_cast<uint32_t>(wParam));
      return 0;
    case WM_COMMAND: {
      const int32_t command = LOWORD(wParam);
      if (!closing && IsCommandId(command)) DispatchCommand(command);
      return 0;
    }
    case WM_CLOSE:
      OnClose(window);
      return 0;
    case WM_TIMER:
      DrawFinishedFills(false);
      return 0;
    case WM_DESTROY:
      DrawFinishedFills(true);
      PostQuitMessage(0);
      return 0;
    case kLoadMessage:
      if (!closing) OnLoadMessage();
      return 0;
    case WM_COPYDATA: {
      // Taken now and served from the loop, so that the later start does not
      // wait for the question about unsaved edits.
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data == nullptr || data->dwData != kLaterStartData) return FALSE;
      const auto* text = static_cast<const char16_t*>(data->lpData);
      laterStart.assign(text, text + data->cbData / sizeof(char16_t));
      PostMessageW(window, kLaterStartMessage, 0, 0);
      return TRUE;
    }
    case kLaterStartMessage:
      if (!closing) OnSecondStart(laterStart.c_str());
      return 0;
    case kRunCallMessage:
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

ATOM RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = 0;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"Icon");
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = nullptr;  // the menu is built at creation, in the interface's language
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIconSm = nullptr;
  return RegisterClassExW(&windowClass);
}

HWND CreateMainWindow(HINSTANCE instance) {
  appInstance = instance;
  uiThreadId = GetCurrentThreadId();
  closing = false;
  HWND window = CreateWindowExW(0, kWindowClass, L"Qelvo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, BuildMainMenu(),
                                instance, nullptr);
  mainWindow = window;
  return window;
}
