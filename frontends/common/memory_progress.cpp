// Progress bars of a window kept in memory. A sort steps its bar once per
// comparison, millions of times, and nothing shows the position in
// between: a worker's steps are handed to the bar in batches, and one by
// one while a watcher looks at each.
#include <algorithm>

#include "app/widgets.h"
#include "frontends/common/memory_window.h"

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

MemoryProgressBar* FindBar(ProgressBar bar) {
  for (auto& candidate : window.bars)
    if (candidate.id == bar) return &candidate;
  return nullptr;
}

// Steps the calling thread has made on its bar and not yet handed over.
struct PendingSteps {
  ProgressBar bar = 0;
  int32_t count = 0;
};
thread_local PendingSteps pendingSteps;
constexpr int32_t kStepsHandedAtOnce = 1024;

void ApplySteps(ProgressBar bar, int32_t count) {
  if (auto* found = FindBar(bar)) Step(*found, count);
}
}  // namespace

std::atomic<int32_t> watchEachStep{0};
void (*eachStepWatched)() = nullptr;

void HandOverPendingSteps() {
  if (pendingSteps.count == 0) return;
  Lock lock(uiMutex);
  ApplySteps(pendingSteps.bar, pendingSteps.count);
  pendingSteps = PendingSteps{};
}

void DestroyBarsOfThisThread() {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  const std::thread::id owner = std::this_thread::get_id();
  std::erase_if(window.bars, [owner](const MemoryProgressBar& bar) { return bar.owner == owner; });
}

ProgressBar MemoryProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
  Lock lock(uiMutex);
  MemoryProgressBar bar;
  bar.id = ++window.lastBarId;
  bar.owner = std::this_thread::get_id();
  bar.place = {x, y, width, height};
  window.bars.push_back(bar);
  return bar.id;
}

void MemoryProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar)) found->place = {x, y, width, height};
}

void MemoryProgressSetStep(ProgressBar bar, int32_t step) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar)) found->step = step;
}

void MemoryProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar)) SetRange(*found, minimum, maximum);
}

void MemoryProgressSetPos(ProgressBar bar, int32_t position) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  if (auto* found = FindBar(bar)) SetPos(*found, position);
}

void MemoryProgressStep(ProgressBar bar) {
  if (!watchEachStep.load(std::memory_order_relaxed)) {
    if (pendingSteps.bar != bar) HandOverPendingSteps();
    pendingSteps.bar = bar;
    if (++pendingSteps.count >= kStepsHandedAtOnce) HandOverPendingSteps();
    return;
  }
  HandOverPendingSteps();
  Lock lock(uiMutex);
  ApplySteps(bar, 1);
  if (eachStepWatched != nullptr) eachStepWatched();
}

void MemoryProgressDestroy(ProgressBar bar) {
  HandOverPendingSteps();
  Lock lock(uiMutex);
  std::erase_if(window.bars, [bar](const MemoryProgressBar& each) { return each.id == bar; });
}
