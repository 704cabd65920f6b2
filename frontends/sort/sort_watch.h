// qelvo-sort --watch: sorts, then waits for changes below the path
// (inotify) and sorts again once they have settled.
#pragma once
#include <cstdint>

#include "frontends/sort/sort_request.h"

// Until interrupted or the path goes away; the status of the last run, or
// 1 when the path cannot be watched.
int32_t WatchAndSort(const SortRequest& request);
