/*
 * Builds the callbacks an operation reports through: those not asked for are null, and the abort
 * flag is handed over both as a function and as a pointer.
 */
#include "app/workers/worker_progress.h"

#include "app/view/layout.h"
#include "app/widgets.h"
#include "model/app_state.h"

namespace {
void TakeMessage(void*) { WorkerTakeOneMessage(); }
void StepBar(void*) { ProgressStep(progressBar); }
int32_t AbortRequested(void*) { return abortRequested.load(); }
}  // namespace

Progress WorkerProgress(int32_t flags) {
  const bool abortable = (flags & kAbortable) != 0;
  return {(flags & kTakeMessages) ? TakeMessage : nullptr, StepBar, abortable ? AbortRequested : nullptr,
          nullptr, abortable ? &abortRequested : nullptr};
}
