/*
 * Carries function objects from worker threads to the GUI thread through one queue guarded by a
 * mutex. PostToGuiAt appends a call and, unless a drain is already on its way, puts one event into
 * the Qt event loop. On the GUI thread RunPostedCalls swaps the queue out under the lock and runs
 * the batch without it, so workers can go on queueing; the event then runs the settle hooks. A
 * generation counter tells workers when earlier answers may have gone stale.
 */
#include "frontends/qt/gui_thread.h"

#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "frontends/common/worker_registry.h"

namespace qelvo_qt {
namespace {
std::mutex postedMutex;
std::vector<std::function<void()>> posted;
std::atomic<bool> anyPosted{false};  // posted is not empty
bool drainScheduled = false;
uint64_t postedSerial = 0;  // calls queued so far
std::atomic<uint64_t> guiGeneration{0};
std::vector<std::function<void()>> settleHooks;

void Settle() {
  for (auto& hook : settleHooks) hook();
}
}  // namespace

bool IsGuiThread() {
  // Asked on every widget call: each thread finds out once.
  thread_local int known = -1;
  if (known >= 0) return known == 1;
  QCoreApplication* app = QCoreApplication::instance();
  // Not remembered, because the application object may still be created later.
  if (app == nullptr) return false;
  known = QThread::currentThread() == app->thread() ? 1 : 0;
  return known == 1;
}

void RequireGuiThread(const char* what) {
  if (IsGuiThread()) return;
  std::fprintf(stderr, "qelvo: %s called off the GUI thread\n", what);
  std::abort();
}

void RunPostedCalls() {
  RequireGuiThread("RunPostedCalls");
  while (anyPosted.load(std::memory_order_acquire)) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(postedMutex);
      batch.swap(posted);
      // Before a worker can see the queue empty: what it asked before may change now.
      NoteGuiChange();
      // Cleared under the lock, so that it cannot overwrite the true of a call queued just after
      // the swap.
      anyPosted.store(false, std::memory_order_release);
    }
    for (auto& call : batch) call();
  }
}

void PostToGui(std::function<void()> call) {
  if (IsGuiThread()) {
    RunPostedCalls();
    call();
    return;
  }
  PostToGuiAt(std::move(call));
}

uint64_t PostToGuiAt(std::function<void()> call) {
  bool schedule = false;
  uint64_t place = 0;
  {
    std::lock_guard<std::mutex> lock(postedMutex);
    posted.push_back(std::move(call));
    place = ++postedSerial;
    anyPosted.store(true, std::memory_order_release);
    if (!drainScheduled) drainScheduled = schedule = true;
  }
  if (schedule)
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          {
            std::lock_guard<std::mutex> lock(postedMutex);
            // Reset before the drain: a call queued from here on schedules its own event and at
            // worst finds the queue empty. Reset afterwards, a late call could be left without a
            // wake-up.
            drainScheduled = false;
          }
          RunPostedCalls();
          Settle();
        },
        Qt::QueuedConnection);
  return place;
}

bool JoinQueued(uint64_t place, const std::function<void()>& add) {
  std::lock_guard<std::mutex> lock(postedMutex);
  // Draining leaves the serial as it is: with place 5 and serial 5, an empty queue means call 5
  // was already taken.
  if (place != postedSerial || posted.empty()) return false;
  add();
  return true;
}

bool AnyPostedCalls() { return anyPosted.load(std::memory_order_acquire); }

uint64_t GuiGeneration() { return guiGeneration.load(std::memory_order_acquire); }

void NoteGuiChange() { guiGeneration.fetch_add(1, std::memory_order_acq_rel); }

void AddSettleHook(std::function<void()> hook) {
  RequireGuiThread("AddSettleHook");
  settleHooks.push_back(std::move(hook));
}

void ClearSettleHooks() {
  RequireGuiThread("ClearSettleHooks");
  settleHooks.clear();
}

void WaitForAllWorkers(QEventLoop::ProcessEventsFlags flags) {
  RequireGuiThread("WaitForAllWorkers");
  WaitForNoWorkers([flags] { QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents); });
  // The last worker may have queued calls just before it ended.
  RunPostedCalls();
  Settle();
}

}  // namespace qelvo_qt
