// Workers the user starts. Between a command that starts one and the
// worker's own SetBusy(on) the menu is still enabled; a second start in that
// moment is refused here, so that two workers never run side by side.
#pragma once
#include <cstdint>

#include "app/widgets.h"

// Starts entry(parameter) on a worker thread unless a user's worker is
// still running. Returns nonzero when it started.
int32_t StartUserWorker(WorkerEntry entry, intptr_t parameter);
// The same; then, once the worker has ended and no longer counts as
// running, then() on the same thread.
int32_t StartUserWorkerThen(WorkerEntry entry, intptr_t parameter, void (*then)());
int32_t UserWorkerRunning();
