// The worker threads of the widgets port on std::thread, for a front end's
// table (StartWorker, WaitForWorker, ReleaseWorker, StartDetachedWorker),
// and the count of the workers that have not ended. What a front end adds
// when a worker ends or is waited for, it gives as hooks.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "app/widgets.h"

struct WorkerHooks {
  // On the worker's thread once its entry has returned: what the worker
  // leaves behind goes (its progress bars and their steps not yet shown).
  void (*leaving)();
  // The worker's last act: carries out dropCount, or has it carried out on
  // the thread that waits, after everything the worker queued there.
  // Null: the count drops at once.
  void (*ending)(void (*dropCount)());
  // After the count has dropped: wakes a thread that waits in its own
  // message loop.
  void (*countDropped)();
  // Before a thread joins a worker: serves the worker's calls until done
  // holds, on the thread that carries them out. Null: the join waits alone.
  void (*beforeJoin)(const std::atomic<bool>& done);
};

// The hooks in use: none until a front end installs its own, at its start
// with its widgets table.
extern const WorkerHooks* workerHooks;
void InstallWorkerHooks(const WorkerHooks* hooks);

WorkerHandle RegistryStartWorker(WorkerEntry entry, intptr_t parameter);
void RegistryWaitForWorker(WorkerHandle worker);  // also releases the handle
void RegistryReleaseWorker(WorkerHandle worker);
void RegistryStartDetachedWorker(WorkerEntry entry, intptr_t parameter);

int32_t RunningWorkerCount();

// Returns once no worker runs. serve is called for as long as one does (it
// waits for something to happen); without it the thread sleeps until the
// count drops.
void WaitForNoWorkers(const std::function<void()>& serve = {});
