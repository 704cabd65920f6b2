// Progress bars of the Win32 front end. A bar is created by the thread that
// asks for it (a worker) and belongs to that thread; the handle, 32 bits
// wide as every window handle is significant in its low 32 bits, stands for
// the bar.
#include "app/widgets.h"
#include "frontends/common/progress_model.h"
#include "frontends/win32/win32_window.h"

// After the core's headers: windows.h must not rename anything in them.
#include <commctrl.h>

#include <vector>

namespace {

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
  ProgressModel model;    // as the control holds it
  int32_t width = 0;      // client width when last drawn
  int64_t shownFill = 0;  // filled width last drawn, in pixels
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

void NoteShown(OwnBar& bar) {
  RECT client{};
  GetClientRect(bar.window, &client);
  bar.width = client.right;
  bar.pending = false;
  bar.shownFill = ShownPart(bar.model, bar.width);
  bar.shownAt = GetTickCount64();
}

void ShowPosition(OwnBar& bar) {
  if (!IsWindow(bar.window)) return;
  SendMessageW(bar.window, PBM_SETPOS, bar.model.position, 0);
  NoteShown(bar);
}

// After a message that the control applies itself: take its position back.
void TakeControlState(OwnBar& bar) {
  PBRANGE range{};
  SendMessageW(bar.window, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  bar.model.minimum = range.iLow;
  bar.model.maximum = range.iHigh;
  bar.model.position = static_cast<int32_t>(SendMessageW(bar.window, PBM_GETPOS, 0, 0));
  NoteShown(bar);
}

// A message that sets what the control shows, then the control's state taken back.
void SendToBar(ProgressBar bar, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = BarWindow(bar);
  if (window == nullptr) return;
  SendMessageW(window, message, wParam, lParam);
  if (OwnBar* own = FindOwnBar(window)) TakeControlState(*own);
}

}  // namespace

ProgressBar Win32ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
  HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | PBS_SMOOTH,
                             x, y, width, height, mainWindow, nullptr, appInstance, nullptr);
  if (bar == nullptr) return 0;
  UseMessageFont(bar);
  OwnBar own;
  own.window = bar;
  ownBars.push_back(own);
  NoteShown(ownBars.back());
  return static_cast<ProgressBar>(reinterpret_cast<intptr_t>(bar));
}

// A move by another thread than the bar's completes when the bar's thread
// next takes its messages or waits in a SendMessageW of its own.
void Win32ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (HWND window = BarWindow(bar)) MoveWindow(window, x, y, width, height, TRUE);
}

void Win32ProgressSetStep(ProgressBar bar, int32_t step) {
  SendToBar(bar, PBM_SETSTEP, step, 0);
  if (OwnBar* own = FindOwnBar(BarWindow(bar))) own->model.step = step;
}

// 32 bits: a range past 65,535 still shows progress against the total.
void Win32ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
  SendToBar(bar, PBM_SETRANGE32, minimum, maximum);
}

void Win32ProgressSetPos(ProgressBar bar, int32_t position) { SendToBar(bar, PBM_SETPOS, position, 0); }

// A bar of this thread only counts, as PBM_STEPIT would, and draws when its
// fill changes; another thread's bar steps itself.
void Win32ProgressStep(ProgressBar bar) {
  if (bar == 0) return;
  OwnBar* own = FindOwnBar(reinterpret_cast<HWND>(static_cast<intptr_t>(bar)));
  if (own == nullptr) {
    if (HWND window = BarWindow(bar)) SendMessageW(window, PBM_STEPIT, 0, 0);
    return;
  }
  Step(own->model);
  own->pending = true;
  if (ShownPart(own->model, own->width) != own->shownFill &&
      GetTickCount64() - own->shownAt >= kRedrawMilliseconds)
    ShowPosition(*own);
}

namespace {
// The bar stands over the status bar, which draws the text beneath it again.
void DestroyBarWindow(HWND window) {
  DestroyWindow(window);
  if (statusWindow != nullptr) InvalidateRect(statusWindow, nullptr, TRUE);
}
}  // namespace

// Only the bar's own thread can destroy it; any other asks it to close.
void Win32ProgressDestroy(ProgressBar bar) {
  HWND window = BarWindow(bar);
  if (window == nullptr) return;
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    std::erase_if(ownBars, [window](const OwnBar& own) { return own.window == window; });
    DestroyBarWindow(window);
  } else {
    SendMessageW(window, WM_CLOSE, 0, 0);
  }
}

void ShowPendingProgress() {
  for (OwnBar& bar : ownBars)
    if (bar.pending) ShowPosition(bar);
}

void DestroyOwnBars() {
  for (const OwnBar& bar : ownBars)
    if (IsWindow(bar.window)) DestroyBarWindow(bar.window);
  ownBars.clear();
}
