// What a long operation is handed by its caller: a look at the caller's
// messages before each step, one call per step done, and whether to stop.
#pragma once
#include <atomic>
#include <cstdint>

struct Progress {
  void (*beforeStep)(void* context);  // may be null
  void (*step)(void* context);        // may be null
  int32_t (*aborted)(void* context);  // may be null: never aborted
  void* context;
  // Read in place of calling aborted when set: a sort asks before every
  // comparison, millions of times.
  const std::atomic<int32_t>* abortFlag = nullptr;
};

inline void BeforeStep(const Progress& progress) {
  if (progress.beforeStep != nullptr) progress.beforeStep(progress.context);
}
inline void StepDone(const Progress& progress) {
  if (progress.step != nullptr) progress.step(progress.context);
}
inline int32_t AbortAsked(const Progress& progress) {
  if (progress.abortFlag != nullptr) return progress.abortFlag->load(std::memory_order_acquire) != 0;
  return progress.aborted != nullptr && progress.aborted(progress.context) != 0;
}

// Reports nothing and never stops.
constexpr Progress kNoProgress{nullptr, nullptr, nullptr, nullptr};
