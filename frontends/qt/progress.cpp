#include "frontends/qt/progress.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "frontends/qt/gui_thread.h"
#include "frontends/qt/window.h"

namespace qelvo_qt {
namespace {
struct BarState {
  std::thread::id owner;
  int32_t minimum = 0, maximum = 100, position = 0, step = 10;
  int32_t width = 0;
  int64_t shown = 0;           // what the bar shows, or is about to
  bool updatePending = false;  // a new position is on its way to the GUI thread
};

std::mutex barsMutex;
std::map<ProgressBar, BarState> bars;
ProgressBar lastBar = 0;

BarState* Find(ProgressBar bar) {
  auto found = bars.find(bar);
  return found != bars.end() ? &found->second : nullptr;
}

int32_t Clamped(int64_t position, const BarState& state) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(position, state.minimum, std::max(state.minimum, state.maximum)));
}

// GUI thread: shows the newest position, however many steps it took.
void ShowNewestPosition(ProgressBar bar) {
  int32_t position = 0;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    state->updatePending = false;
    position = state->position;
  }
  if (MainWindow* window = Window()) window->SetBarValue(bar, position);
}

// With the lock held: whether the GUI thread must be told of the position.
bool NeedsUpdate(BarState& state) {
  const int64_t shown = ShownPart(state.minimum, state.maximum, state.position, state.width);
  if (shown == state.shown) return false;
  state.shown = shown;
  if (state.updatePending) return false;
  state.updatePending = true;
  return true;
}

void Update(ProgressBar bar) {
  PostToGui([bar] { ShowNewestPosition(bar); });
}
}  // namespace

int64_t ShownPart(int32_t minimum, int32_t maximum, int32_t position, int32_t width) {
  if (maximum <= minimum) return 0;
  const int64_t span = static_cast<int64_t>(maximum) - minimum;
  return (static_cast<int64_t>(position) - minimum) * std::max(width, 1) / span;
}

void DestroyBarsOwnedBy(std::thread::id owner) {
  std::vector<ProgressBar> gone;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    for (auto each = bars.begin(); each != bars.end();) {
      if (each->second.owner == owner) {
        gone.push_back(each->first);
        each = bars.erase(each);
      } else {
        ++each;
      }
    }
  }
  for (ProgressBar bar : gone)
    PostToGui([bar] {
      if (MainWindow* window = Window()) window->DestroyBar(bar);
    });
}

void ForgetAllBars() {
  std::lock_guard<std::mutex> lock(barsMutex);
  bars.clear();
}

int BarCount() {
  std::lock_guard<std::mutex> lock(barsMutex);
  return static_cast<int>(bars.size());
}

}  // namespace qelvo_qt

using namespace qelvo_qt;

ProgressBar ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
  ProgressBar bar = 0;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    bar = ++lastBar;
    BarState state;
    state.owner = std::this_thread::get_id();
    state.width = width;
    bars[bar] = state;
  }
  PostToGui([bar, x, y, width, height] {
    if (MainWindow* window = Window()) window->CreateBar(bar, x, y, width, height);
  });
  return bar;
}

void ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    state->width = width;
  }
  PostToGui([bar, x, y, width, height] {
    if (MainWindow* window = Window()) window->MoveBar(bar, x, y, width, height);
  });
}

void ProgressSetStep(ProgressBar bar, int32_t step) {
  std::lock_guard<std::mutex> lock(barsMutex);
  if (BarState* state = Find(bar)) state->step = step;
}

void ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
  int32_t position = 0;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    state->minimum = minimum;
    state->maximum = maximum;
    state->position = position = Clamped(state->position, *state);
    state->shown = ShownPart(minimum, maximum, position, state->width);
  }
  PostToGui([bar, minimum, maximum, position] {
    if (MainWindow* window = Window()) window->SetBarRange(bar, minimum, maximum, position);
  });
}

void ProgressSetPos(ProgressBar bar, int32_t position) {
  bool update = false;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    state->position = Clamped(position, *state);
    update = NeedsUpdate(*state);
  }
  if (update) Update(bar);
}

void ProgressStep(ProgressBar bar) {
  bool update = false;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    const int64_t next = static_cast<int64_t>(state->position) + state->step;
    // Past the maximum the bar starts again from its beginning.
    state->position = next > state->maximum ? state->minimum : Clamped(next, *state);
    update = NeedsUpdate(*state);
  }
  if (update) Update(bar);
}

void ProgressDestroy(ProgressBar bar) {
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    if (bars.erase(bar) == 0) return;
  }
  PostToGui([bar] {
    if (MainWindow* window = Window()) window->DestroyBar(bar);
  });
}
