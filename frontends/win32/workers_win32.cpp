// Workers of the Win32 front end: the common registry's threads (real Win32
// threads: a worker's bar window is its own), with an event that wakes the
// user-interface thread when one ends, so that it can serve the workers'
// SendMessageW calls while it waits.
#include "app/widgets.h"
#include "frontends/common/worker_registry.h"
#include "frontends/win32/win32_window.h"

namespace {

HANDLE workerEnded = CreateEventW(nullptr, FALSE, FALSE, nullptr);

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// Waits until a message comes or a worker ends, then serves every message
// waiting but user input. A quit message is kept back for the caller.
struct Serving {
  bool quit = false;
  int quitCode = 0;

  void Once() {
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
  ~Serving() {
    if (quit) PostQuitMessage(quitCode);
  }
};

void CountDropped() { SetEvent(workerEnded); }

// The user-interface thread goes on serving while it waits for a worker.
void BeforeJoin(const std::atomic<bool>& done) {
  if (mainWindow == nullptr || GetCurrentThreadId() != uiThreadId) return;
  Serving serving;
  while (!done.load()) serving.Once();
}

}  // namespace

const WorkerHooks win32WorkerHooks = {DestroyOwnBars, nullptr, CountDropped, BeforeJoin};

// Takes at most one message off the worker's own queue: what other threads
// send to its windows (a move of its bar) is served by the call itself; a
// posted message is dropped. A paint request is not posted: the worker's
// bar paints itself.
void Win32WorkerTakeOneMessage() {
  MSG message;
  if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message == WM_PAINT)
    DispatchMessageW(&message);
}

void WaitForWorkersServingMessages() {
  Serving serving;
  WaitForNoWorkers([&serving] { serving.Once(); });
}
