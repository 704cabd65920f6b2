// One run of qelvo-sort: load PATH, sort every folder, write the order with
// a quick save, read it back and tell the outcome.
#pragma once
#include <atomic>
#include <cstdint>

#include "frontends/sort/sort_request.h"

// Set by SIGINT and SIGTERM: the running work is aborted where it may be
// (a quick save, once it writes, is never cut off).
extern std::atomic<int32_t> interruptAsked;

// The window kept in memory, created and shown; the sort options as the
// request gives them.
void StartSortProgram(const SortRequest& request);
// The exit status: 0, or 1 with the reason on standard error.
int32_t RunSortOnce(const SortRequest& request);
// No worker runs any more.
void EndSortProgram();
