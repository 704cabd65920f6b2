// Carrying widget calls over to the GUI thread.
//
// A worker's call either waits for the GUI thread (CallOnGui: the call has a
// result, raises a notification or shows something modal) or is queued in
// order (PostToGui: it only changes what is shown). Every waiting call first
// carries out what the same worker queued before it, so the GUI thread sees
// one worker's calls in the order they were made. On the GUI thread itself
// both run at once.
#pragma once
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <type_traits>

namespace qelvo_qt {

bool IsGuiThread();
// Ends the program with a message when called off the GUI thread: no widget
// is created or touched anywhere else.
void RequireGuiThread(const char* what);

// Carries out the queued calls; GUI thread only.
void RunPostedCalls();
void PostToGui(std::function<void()> call);
// Off the GUI thread: queues call and returns its place in the queue.
uint64_t PostToGuiAt(std::function<void()> call);
// Runs add, with the queue locked, only while the call queued at place is
// still the last one queued and not yet taken to be carried out; whether it
// ran. A queued call can so take more work of the same kind without a wait
// or a wake-up of the GUI thread per piece.
bool JoinQueued(uint64_t place, const std::function<void()>& add);

// Whether calls are queued for the GUI thread and not yet carried out.
bool AnyPostedCalls();

// Moves whenever the GUI thread changes what a worker's questions answer
// (the list's rows, the window's geometry, the style). An answer a worker
// got while it had this value still holds while the value stays and none of
// the worker's own calls is queued, so it need not wait for the GUI thread
// again: a sort reads its 3,000 rows in one wait instead of 3,000.
uint64_t GuiGeneration();
void NoteGuiChange();  // GUI thread

// Hooks run after every batch of queued calls, so that a view left waiting
// for the end of a fill is brought up to date before the event loop paints.
void AddSettleHook(std::function<void()> hook);
void ClearSettleHooks();

template <class F>
auto CallOnGui(F&& call) -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  if (IsGuiThread()) {
    RunPostedCalls();
    return call();
  }
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&call] {
          RunPostedCalls();
          call();
        },
        Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&call, &result] {
          RunPostedCalls();
          result = call();
        },
        Qt::BlockingQueuedConnection);
    return result;
  }
}

// GUI thread: handles events (the workers' calls among them) until no
// worker runs. flags may exclude user input, as while the window closes.
void WaitForAllWorkers(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

}  // namespace qelvo_qt
