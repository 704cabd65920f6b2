/*
 * Runs worker threads on std::thread and counts them from before their start until their last act.
 * A started worker runs its entry, then the hooks, and sets its done flag before its count drops.
 * The handle leads to a heap record that exactly one wait or release must consume, while the count
 * lives on apart from it.
 */
#include "frontends/common/worker_registry.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
std::mutex countMutex;
std::condition_variable countDropped;
int32_t runningWorkers = 0;

struct RegisteredWorker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

void DropWorkerCount() {
  {
    // Notified under the lock: a waiter that goes on to end the program
    // finds the worker done with the condition.
    std::lock_guard<std::mutex> lock(countMutex);
    --runningWorkers;
    countDropped.notify_all();
  }
  // Called after the lock is let go, so the hook can itself ask for RunningWorkerCount.
  if (workerHooks->countDropped != nullptr) workerHooks->countDropped();
}

void RunWorker(WorkerEntry entry, intptr_t parameter, const std::shared_ptr<std::atomic<bool>>& done) {
  entry(parameter);
  if (workerHooks->leaving != nullptr) workerHooks->leaving();
  done->store(true);
  // Nothing of the front end is touched after this: the program may end.
  if (workerHooks->ending != nullptr) {
    workerHooks->ending(DropWorkerCount);
  } else {
    DropWorkerCount();
  }
}
constexpr WorkerHooks kNoHooks = {nullptr, nullptr, nullptr, nullptr};
}  // namespace

const WorkerHooks* workerHooks = &kNoHooks;

void InstallWorkerHooks(const WorkerHooks* hooks) { workerHooks = hooks != nullptr ? hooks : &kNoHooks; }

WorkerHandle RegistryStartWorker(WorkerEntry entry, intptr_t parameter) {
  {
    // Counted before the thread exists: a quick worker would otherwise take the count from 0 to
    // -1.
    std::lock_guard<std::mutex> lock(countMutex);
    ++runningWorkers;
  }
  auto* worker = new RegisteredWorker;
  worker->done = std::make_shared<std::atomic<bool>>(false);
  try {
    // The thread holds its own share of done, so the flag outlives a record deleted by a release.
    worker->thread = std::thread(RunWorker, entry, parameter, worker->done);
  } catch (const std::system_error&) {
    delete worker;
    // No thread ran, so the count is taken back here, on the caller's thread.
    DropWorkerCount();
    return nullptr;
  }
  return worker;
}

void RegistryWaitForWorker(WorkerHandle handle) {
  auto* worker = static_cast<RegisteredWorker*>(handle);
  if (worker == nullptr) return;
  if (workerHooks->beforeJoin != nullptr) workerHooks->beforeJoin(*worker->done);
  worker->thread.join();
  delete worker;
}

void RegistryReleaseWorker(WorkerHandle handle) {
  auto* worker = static_cast<RegisteredWorker*>(handle);
  if (worker == nullptr) return;
  // Destroying a std::thread that is still joinable ends the program, hence the detach before the
  // delete.
  worker->thread.detach();
  delete worker;
}

void RegistryStartDetachedWorker(WorkerEntry entry, intptr_t parameter) {
  RegistryReleaseWorker(RegistryStartWorker(entry, parameter));
}

int32_t RunningWorkerCount() {
  std::lock_guard<std::mutex> lock(countMutex);
  return runningWorkers;
}

void WaitForNoWorkers(const std::function<void()>& serve) {
  // serve runs without countMutex held, so workers can drop the count meanwhile.
  if (serve) {
    while (RunningWorkerCount() > 0) serve();
    return;
  }
  std::unique_lock<std::mutex> lock(countMutex);
  countDropped.wait(lock, [] { return runningWorkers == 0; });
}
