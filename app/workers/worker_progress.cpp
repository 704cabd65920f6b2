/*
 * Builds the callbacks through which an operation steps the bar and learns of an abort, and
 * prepares that bar. The callbacks ignore their argument and work on shared globals.
 */
#include "app/workers/worker_progress.h"

#include <algorithm>
#include <cstdint>

#include "app/view/layout.h"
#include "app/widgets.h"
#include "model/app_state.h"

namespace {
void TakeMessage(void*) { widgetServices->WorkerTakeOneMessage(); }
void StepBar(void*) { widgetServices->ProgressStep(progressBar); }
int32_t AbortRequested(void*) { return abortRequested.load(); }
}  // namespace

Progress WorkerProgress(int32_t flags) {
  const bool abortable = (flags & kAbortable) != 0;
  // What was not asked for stays null; kAbortable hands over the flag both as a callback and as a
  // pointer.
  return {(flags & kTakeMessages) ? TakeMessage : nullptr, StepBar, abortable ? AbortRequested : nullptr,
          nullptr, abortable ? &abortRequested : nullptr};
}

void ShowSortProgressBar(int64_t comparisons) {
  CreateProgressBar();
  // A folder of more than 65,536 children makes more steps than the bar's range holds.
  widgetServices->ProgressSetRange(progressBar, 0, static_cast<int32_t>(std::min<int64_t>(comparisons, INT32_MAX)));
  widgetServices->ProgressSetPos(progressBar, 0);
}
