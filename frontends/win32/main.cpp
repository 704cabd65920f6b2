// Process entry of qelvo.exe.
#include "app/main_window.h"
#include "frontends/common/worker_registry.h"
#include "frontends/win32/win32_window.h"

#include <commctrl.h>

#include <string>

namespace {

// The command-line text as the first instance takes it: a relative path made
// whole from this start's working folder, a quoted one left to the quote rule.
std::wstring WholePathText(const wchar_t* commandLine) {
  std::wstring text = commandLine != nullptr ? commandLine : L"";
  if (text.empty() || text[0] == L'"') return text;
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(text.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(full, length) : text;
}

// A second start brings the first instance's window forward, hands it the
// command line and ends. The foreground lock time-out is lifted for that
// moment only: nothing is written to the user profile or broadcast.
bool BringFirstInstanceForward(const wchar_t* commandLine) {
  HWND existing = FindWindowW(kWindowClass, nullptr);
  if (existing == nullptr) return false;
  DWORD timeout = 0;
  SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  SetForegroundWindow(existing);
  SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                        reinterpret_cast<PVOID>(static_cast<UINT_PTR>(timeout)), 0);
  const std::wstring text = WholePathText(commandLine);
  COPYDATASTRUCT data{kLaterStartData, static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                      const_cast<wchar_t*>(text.data())};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(existing, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &ignored);
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
  if (BringFirstInstanceForward(commandLine)) return 0;
  if (!RegisterMainWindowClass(instance)) return 0;
  HWND window = CreateMainWindow(instance);
  if (window == nullptr) return 0;

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);

  ShowWindow(window, show);
  UpdateWindow(window);
  TakeCommandLine(reinterpret_cast<const char16_t*>(commandLine ? commandLine : L""));

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchUiMessage(message);
  // Exit ends the loop with the window still there: no worker may outlive it.
  if (IsWindow(window)) {
    if (RunningWorkerCount() > 0) EndWorkers();
    DestroyWindow(window);
  }
  return 0;
}
