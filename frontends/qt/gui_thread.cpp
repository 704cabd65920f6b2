#include "frontends/qt/gui_thread.h"

#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frontends/qt/progress.h"
#include "app/widgets.h"

namespace qelvo_qt {
namespace {
std::mutex postedMutex;
std::vector<std::function<void()>> posted;
std::atomic<bool> anyPosted{false};  // posted is not empty
bool drainScheduled = false;
std::vector<std::function<void()>> settleHooks;

std::atomic<int> runningWorkers{0};

void Settle() {
  for (auto& hook : settleHooks) hook();
}

// A worker's last act: the count drops on the GUI thread, in a queued event
// after every call the worker queued, which also wakes a GUI thread that
// waits for the count. Posting is the last time the worker touches Qt.
void CountWorkerEnded() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, [] { --runningWorkers; }, Qt::QueuedConnection);
  } else {
    --runningWorkers;
  }
}
}  // namespace

bool IsGuiThread() {
  // Asked on every widget call: each thread finds out once.
  thread_local int known = -1;
  if (known >= 0) return known == 1;
  QCoreApplication* app = QCoreApplication::instance();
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
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(postedMutex);
    posted.push_back(std::move(call));
    anyPosted.store(true, std::memory_order_release);
    if (!drainScheduled) drainScheduled = schedule = true;
  }
  if (schedule)
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          {
            std::lock_guard<std::mutex> lock(postedMutex);
            drainScheduled = false;
          }
          RunPostedCalls();
          Settle();
        },
        Qt::QueuedConnection);
}

void AddSettleHook(std::function<void()> hook) {
  RequireGuiThread("AddSettleHook");
  settleHooks.push_back(std::move(hook));
}

void ClearSettleHooks() {
  RequireGuiThread("ClearSettleHooks");
  settleHooks.clear();
}

int RunningWorkers() { return runningWorkers.load(); }

void WaitForAllWorkers(QEventLoop::ProcessEventsFlags flags) {
  RequireGuiThread("WaitForAllWorkers");
  while (runningWorkers.load() > 0)
    QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
  RunPostedCalls();
  Settle();
}

}  // namespace qelvo_qt

// ---- the threads of the widgets port
namespace {
struct QtWorker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

void WaitUntilDone(QtWorker* worker) {
  // The GUI thread keeps handling the worker's calls while it waits.
  if (qelvo_qt::IsGuiThread())
    while (!worker->done->load())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  worker->thread.join();
}
}  // namespace

WorkerHandle StartWorker(WorkerEntry entry, intptr_t parameter) {
  ++qelvo_qt::runningWorkers;
  auto* worker = new QtWorker;
  worker->done = std::make_shared<std::atomic<bool>>(false);
  worker->thread = std::thread([entry, parameter, done = worker->done] {
    entry(parameter);
    qelvo_qt::DestroyBarsOwnedBy(std::this_thread::get_id());
    done->store(true);
    qelvo_qt::CountWorkerEnded();
  });
  return worker;
}

void WaitForWorker(WorkerHandle handle) {
  auto* worker = static_cast<QtWorker*>(handle);
  WaitUntilDone(worker);
  delete worker;
}

void ReleaseWorker(WorkerHandle handle) {
  auto* worker = static_cast<QtWorker*>(handle);
  worker->thread.detach();
  delete worker;
}

void StartDetachedWorker(WorkerEntry entry, intptr_t parameter) {
  ReleaseWorker(StartWorker(entry, parameter));
}

// Progress bars live on the GUI thread: a worker has no queue of its own.
void WorkerTakeOneMessage() {}
