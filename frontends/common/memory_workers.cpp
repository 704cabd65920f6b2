// Workers of a window kept in memory: the common registry's threads; a
// worker's calls run in place, so a thread that waits only sleeps.
#include "app/widgets.h"
#include "frontends/common/worker_registry.h"
#include "frontends/common/memory_window.h"

const WorkerHooks workerHooks = {DestroyBarsOfThisThread, nullptr, nullptr, nullptr};

void WorkerTakeOneMessage() {}
