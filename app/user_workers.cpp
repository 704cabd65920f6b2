/*
 * Admits one user-started worker at a time, with userWorkers as the gate. StartUserWorkerThen
 * takes the gate and passes a heap-allocated PendingWorker to RunUserWorker, which frees it, runs
 * the entry and opens the gate again.
 */
#include "app/user_workers.h"

#include <atomic>

#include "app/workers/list_years.h"

namespace {
std::atomic<int32_t> userWorkers{0};

struct PendingWorker {
  WorkerEntry entry;
  intptr_t parameter;
  void (*then)();
};

uint32_t RunUserWorker(intptr_t pending) {
  const PendingWorker worker = *reinterpret_cast<PendingWorker*>(pending);
  delete reinterpret_cast<PendingWorker*>(pending);
  const uint32_t result = worker.entry(worker.parameter);
  // Cleared before then() runs, so that then() may itself start a user's worker without being
  // refused.
  userWorkers = 0;
  if (worker.then != nullptr) worker.then();
  return result;
}
}  // namespace

int32_t StartUserWorker(WorkerEntry entry, intptr_t parameter) {
  return StartUserWorkerThen(entry, parameter, nullptr);
}

int32_t StartUserWorkerThen(WorkerEntry entry, intptr_t parameter, void (*then)()) {
  int32_t idle = 0;
  if (!userWorkers.compare_exchange_strong(idle, 1)) return 0;
  StopListYears();  // the worker may change the table
  widgetServices->StartDetachedWorker(RunUserWorker, reinterpret_cast<intptr_t>(new PendingWorker{entry, parameter, then}));
  return 1;
}

int32_t UserWorkerRunning() { return userWorkers.load(); }
