#include "frontends/common/progress_model.h"

#include <algorithm>

namespace {
void KeepInRange(ProgressModel& bar) {
  if (bar.position < bar.minimum) bar.position = bar.minimum;
  if (bar.position > bar.maximum) bar.position = bar.maximum;
}

// Past the maximum the position goes on from the minimum, below the
// minimum from the maximum; an empty range keeps it at the minimum.
int64_t Wrapped(int64_t position, const ProgressModel& bar) {
  const int64_t range = int64_t{bar.maximum} - bar.minimum;
  if (position > bar.maximum) position = range != 0 ? (position - bar.minimum) % range + bar.minimum : bar.minimum;
  if (position < bar.minimum) position = range != 0 ? (position - bar.minimum) % range + bar.maximum : bar.minimum;
  return position;
}
}  // namespace

void SetRange(ProgressModel& bar, int32_t minimum, int32_t maximum) {
  bar.minimum = minimum;
  bar.maximum = maximum;
  KeepInRange(bar);
}

void SetPos(ProgressModel& bar, int32_t position) {
  bar.position = position;
  KeepInRange(bar);
}

void Step(ProgressModel& bar, int64_t count) {
  int64_t position = bar.position;
  while (count > 0) {
    if (bar.step > 0 && position >= bar.minimum && position <= bar.maximum) {
      // The steps that stay inside the range, at once.
      const int64_t inside = std::min(count, (bar.maximum - position) / bar.step);
      position += inside * bar.step;
      count -= inside;
      if (count == 0) break;
    }
    position = Wrapped(position + bar.step, bar);
    --count;
  }
  bar.position = static_cast<int32_t>(position);
}

int64_t ShownPart(const ProgressModel& bar, int32_t width) {
  const int64_t range = int64_t{bar.maximum} - bar.minimum;
  if (range <= 0) return 0;
  return (int64_t{bar.position} - bar.minimum) * std::max(width, 1) / range;
}
