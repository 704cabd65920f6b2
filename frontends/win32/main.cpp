// Process entry of qelvo.exe.
#include "app/command_options.h"
#include "app/main_window.h"
#include "frontends/common/worker_registry.h"
#include "frontends/win32/win32_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace {

// The command-line text as the first instance takes it: a relative path made
// whole from this start's working folder, a quoted one left to the quote rule.
std::wstring WholePathText(const wchar_t* commandLine) {
  std::wstring text = commandLine != nullptr ? commandLine : L"";
  if (text.empty() || text[0] == L'"') return text;
  // Sized by the system: the whole path may pass MAX_PATH.
  const DWORD needed = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return text;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return text;
  full.resize(length);
  return full;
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

// The first word of the command line as an option. Returns kProgramGoesOn,
// with *pathText past a leading "--"; otherwise the text has been told (to
// the console or standard handle the program was started with, else in a
// box) and the exit status is returned.
int32_t TakeOptions(const wchar_t* commandLine, const wchar_t** pathText) {
  *pathText = commandLine != nullptr ? commandLine : L"";
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr || count < 2) {
    LocalFree(words);
    return kProgramGoesOn;
  }
  const int units = WideCharToMultiByte(CP_UTF8, 0, words[1], -1, nullptr, 0, nullptr, nullptr);
  std::string first(units > 0 ? units - 1 : 0, '\0');
  if (units > 1) WideCharToMultiByte(CP_UTF8, 0, words[1], -1, first.data(), units, nullptr, nullptr);
  LocalFree(words);
  const char* argv[] = {"qelvo", first.c_str()};
  int firstPath = 1;
  std::string told;
  const int32_t status = TakeCommandOptions(kProgramDesktop, 2, argv, &firstPath, &told);
  if (status == kProgramGoesOn) {
    if (firstPath == 2) {  // past "--" and the blanks after it
      const wchar_t* rest = wcsstr(*pathText, L"--");
      if (rest != nullptr) rest += 2;
      while (rest != nullptr && (*rest == L' ' || *rest == L'\t')) ++rest;
      if (rest != nullptr) *pathText = rest;
    }
    return status;
  }
  AttachConsole(ATTACH_PARENT_PROCESS);
  HANDLE handle = GetStdHandle(status == 0 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD written = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !WriteFile(handle, told.data(), static_cast<DWORD>(told.size()), &written, nullptr)) {
    std::wstring text(told.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, told.data(), static_cast<int>(told.size()), text.data(),
                                    static_cast<int>(text.size())));
    MessageBoxW(nullptr, text.c_str(), L"Qelvo", status == 0 ? MB_OK : MB_OK | MB_ICONERROR);
  }
  return status;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
  const wchar_t* pathText = nullptr;
  const int32_t options = TakeOptions(commandLine, &pathText);
  if (options != kProgramGoesOn) return options;
  if (BringFirstInstanceForward(pathText)) return 0;
  InstallWin32Widgets();
  if (!RegisterMainWindowClass(instance)) return 0;
  HWND window = CreateMainWindow(instance);
  if (window == nullptr) return 0;

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);

  ShowWindow(window, show);
  UpdateWindow(window);
  TakeCommandLine(reinterpret_cast<const char16_t*>(pathText));

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchUiMessage(message);
  // Exit ends the loop with the window still there: no worker may outlive it.
  if (IsWindow(window)) {
    if (RunningWorkerCount() > 0) EndWorkers();
    DestroyWindow(window);
  }
  return 0;
}
