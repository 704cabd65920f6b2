#include "frontends/qt/progress.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "frontends/common/progress_model.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/widgets.h"

namespace qelvo_qt {
namespace {
constexpr qint64 kFrameMilliseconds = 16;  // a frame at a screen's rate

struct BarState {
  std::thread::id owner;
  ProgressModel model;
  QRect place;
  int64_t shown = 0;           // what the bar shows, or is about to
  bool updatePending = false;  // a new position is on its way to the GUI thread
  // The GUI thread has made the widget. Until then nothing but the bar's
  // creation goes to it: the widget is made a frame later from the model as
  // it is then, so the bars of a batch sort's small folders, gone within a
  // frame, cost the GUI thread nothing and are never painted.
  bool made = false;
  qint64 born = 0;  // Milliseconds() at its creation
};

std::mutex barsMutex;
std::map<ProgressBar, BarState> bars;
ProgressBar lastBar = 0;

// A frame tick is on its way or waiting on the GUI thread: the bars created
// meanwhile need no call of their own.
std::atomic<bool> tickPending{false};

// GUI thread only.
QPointer<QWidget> barParent;
QHash<ProgressBar, QPointer<QProgressBar>> widgets;

// Steps this thread made on a bar and has not put into its model yet: the
// steps that cannot change what the bar shows are only counted, without the
// lock, so a sort's step per comparison costs next to nothing.
// One counter moves per step: a pair updated together was made one 16-byte
// store, which the next step's 8-byte loads could not be forwarded from.
struct QuietSteps {
  ProgressBar bar = 0;
  int64_t limit = 0;    // steps that may be taken quietly in all
  int64_t counted = 0;  // steps taken quietly so far
  bool unmade = false;  // the bar had no widget: the quiet run ends when any widget is made
  uint64_t madeSeen = 0;
};
thread_local QuietSteps quiet;

// Bumped after each bar's widget is made.
std::atomic<uint64_t> widgetsMade{0};

bool StepsQuietly(ProgressBar bar) {
  return quiet.bar == bar && quiet.counted < quiet.limit &&
         (!quiet.unmade || widgetsMade.load(std::memory_order_relaxed) == quiet.madeSeen);
}

BarState* Find(ProgressBar bar) {
  auto found = bars.find(bar);
  return found != bars.end() ? &found->second : nullptr;
}

// A bar too narrow to show anything still learns that it is full.
int64_t Shown(const BarState& state) { return ShownPart(state.model, std::max(state.place.width(), 1)); }

// With the lock held: how many steps from here leave the filled width as it
// is and stay inside the range (a step that wraps is never quiet).
int64_t QuietStepsAhead(const BarState& state) {
  const ProgressModel& model = state.model;
  const int64_t range = int64_t{model.maximum} - model.minimum;
  if (model.step <= 0 || range <= 0 || model.position < model.minimum || model.position > model.maximum)
    return 0;
  // A bar whose widget is not made yet shows nothing: its steps are only
  // counted until a widget is made (widgetsMade tells the stepping thread).
  if (!state.made) return (int64_t{model.maximum} - model.position) / model.step;
  const int64_t width = std::max(state.place.width(), 1);
  const int64_t shown = (int64_t{model.position} - model.minimum) * width / range;
  // The first position past minimum whose fill is one more than shown.
  const int64_t nextFill = ((shown + 1) * range + width - 1) / width + model.minimum;
  const int64_t last = std::min<int64_t>(nextFill - 1, model.maximum);
  return std::max<int64_t>(0, (last - model.position) / model.step);
}

// Puts the steps this thread counted into the model; with the lock held.
void TakeQuietSteps(BarState* state) {
  if (state != nullptr && quiet.counted > 0) Step(state->model, quiet.counted);
  quiet = QuietSteps{};
}

// Without the lock: the counted steps of this thread, before any other call on its bar.
void FlushQuietSteps() {
  if (quiet.counted == 0) {
    quiet = QuietSteps{};
    return;
  }
  std::lock_guard<std::mutex> lock(barsMutex);
  TakeQuietSteps(Find(quiet.bar));
}

// ---- the widgets, on the GUI thread

// An empty range would make Qt show a busy bar; the bar stays empty instead.
void SetRangeOf(QProgressBar* widget, int32_t minimum, int32_t maximum) {
  widget->setRange(minimum, maximum > minimum ? maximum : minimum + 1);
}

qint64 Milliseconds() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

// The painting of a new position waits for the next frame; the widget
// holds the value at once.
void ShowValue(QProgressBar* widget, int32_t position) {
  const qint64 now = Milliseconds();
  const QVariant painted = widget->property("paintedAt");
  const qint64 since = painted.isValid() ? now - painted.toLongLong() : kFrameMilliseconds;
  if (widget->updatesEnabled() && since >= kFrameMilliseconds) {
    widget->setProperty("paintedAt", now);
  } else if (widget->updatesEnabled()) {
    widget->setUpdatesEnabled(false);
    QTimer::singleShot(kFrameMilliseconds - since, widget, [widget] {
      widget->setProperty("paintedAt", Milliseconds());
      widget->setUpdatesEnabled(true);  // paints the newest value
    });
  }
  widget->setValue(position);
}

// Makes the widget of a bar that is still there, from its model as it is now.
void MakeWidget(ProgressBar bar) {
  RequireGuiThread("ProgressCreate");
  if (barParent.isNull() || widgets.contains(bar)) return;
  if (quiet.bar == bar) FlushQuietSteps();  // this thread's own steps
  QRect place;
  ProgressModel model;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr || state->made) return;
    state->made = true;
    state->updatePending = false;
    state->shown = Shown(*state);
    place = state->place;
    model = state->model;
  }
  widgetsMade.fetch_add(1, std::memory_order_relaxed);
  auto* widget = new QProgressBar(barParent);
  widget->setObjectName("progressBar");
  widget->setTextVisible(false);
  SetRangeOf(widget, model.minimum, model.maximum);
  widget->setValue(model.position);
  widget->setGeometry(place);
  widget->show();
  widget->raise();  // above the status bar it lies over
  widgets.insert(bar, widget);
}

void FrameTick();

void ScheduleFrameTick() {
  RequireGuiThread("ProgressCreate");
  if (barParent.isNull()) {
    tickPending = false;
    return;
  }
  QTimer::singleShot(kFrameMilliseconds, barParent.data(), FrameTick);
}

// Makes the widgets of the bars that have lived a frame; comes again while
// younger ones wait.
void FrameTick() {
  tickPending = false;  // a bar created from here on asks for a tick of its own
  std::vector<ProgressBar> due;
  bool younger = false;
  {
    const qint64 now = Milliseconds();
    std::lock_guard<std::mutex> lock(barsMutex);
    for (const auto& [bar, state] : bars) {
      if (state.made) continue;
      if (now - state.born >= kFrameMilliseconds) {
        due.push_back(bar);
      } else {
        younger = true;
      }
    }
  }
  for (ProgressBar bar : due) MakeWidget(bar);
  if (younger && !tickPending.exchange(true)) ScheduleFrameTick();
}

void MoveWidget(ProgressBar bar, QRect place) {
  RequireGuiThread("ProgressMove");
  if (QProgressBar* widget = widgets.value(bar)) {
    widget->setGeometry(place);
    widget->raise();
  }
}

void SetWidgetRange(ProgressBar bar, int32_t minimum, int32_t maximum, int32_t position) {
  RequireGuiThread("ProgressSetRange");
  if (QProgressBar* widget = widgets.value(bar)) {
    SetRangeOf(widget, minimum, maximum);
    widget->setValue(position);
  }
}

void DestroyWidget(ProgressBar bar) {
  RequireGuiThread("ProgressDestroy");
  QPointer<QProgressBar> widget = widgets.take(bar);
  delete widget.data();
}

// GUI thread: shows the newest position, however many steps it took.
void ShowNewestPosition(ProgressBar bar) {
  int32_t position = 0;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    state->updatePending = false;
    position = state->model.position;
  }
  RequireGuiThread("ProgressSetPos");
  if (QProgressBar* widget = widgets.value(bar)) ShowValue(widget, position);
}

// With the lock held: whether the GUI thread must be told of the position.
bool NeedsUpdate(BarState& state) {
  const int64_t shown = Shown(state);
  if (shown == state.shown) return false;
  state.shown = shown;
  if (state.updatePending || !state.made) return false;
  state.updatePending = true;
  return true;
}

void Update(ProgressBar bar) {
  PostToGui([bar] { ShowNewestPosition(bar); });
}

// Changes the model of a bar; the GUI thread hears of it when what it shows changes.
template <class Change>
void ChangeModel(ProgressBar bar, Change change) {
  bool update = false;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    TakeQuietSteps(quiet.bar == bar ? state : Find(quiet.bar));
    if (state == nullptr) {
      // Handles are never reused: a bar that is gone, or never was, stays
      // so, and its further steps need not take the lock.
      if (bar <= lastBar) {
        quiet.bar = bar;
        quiet.limit = INT64_MAX;
      }
      return;
    }
    change(state->model);
    update = NeedsUpdate(*state);
    quiet.bar = bar;
    quiet.limit = QuietStepsAhead(*state);
    quiet.unmade = !state->made;
    quiet.madeSeen = widgetsMade.load(std::memory_order_relaxed);
  }
  if (update) Update(bar);
}
}  // namespace

void SetBarParent(QWidget* parent) {
  RequireGuiThread("SetBarParent");
  barParent = parent;
}

QProgressBar* BarWidget(ProgressBar bar) {
  RequireGuiThread("BarWidget");
  RunPostedCalls();
  MakeWidget(bar);
  return widgets.value(bar);
}

void DestroyBarsOwnedBy(std::thread::id owner) {
  std::vector<ProgressBar> gone;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    for (auto each = bars.begin(); each != bars.end();) {
      if (each->second.owner == owner) {
        if (each->second.made) gone.push_back(each->first);
        each = bars.erase(each);
      } else {
        ++each;
      }
    }
  }
  for (ProgressBar bar : gone) PostToGui([bar] { DestroyWidget(bar); });
}

void ForgetAllBars() {
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    bars.clear();
  }
  widgets.clear();
  barParent = nullptr;
  tickPending = false;  // its timers went with the window
}

int BarCount() {
  std::lock_guard<std::mutex> lock(barsMutex);
  return static_cast<int>(bars.size());
}


// ---- the widgets table's progress bars
ProgressBar ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height) {
  ProgressBar bar = 0;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    bar = ++lastBar;
    BarState state;
    state.owner = std::this_thread::get_id();
    state.place = QRect(x, y, width, height);
    state.born = Milliseconds();
    bars[bar] = state;
  }
  if (!tickPending.exchange(true)) PostToGui(ScheduleFrameTick);
  return bar;
}

void ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height) {
  FlushQuietSteps();
  const QRect place(x, y, width, height);
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    state->place = place;
    if (!state->made) return;
  }
  PostToGui([bar, place] { MoveWidget(bar, place); });
}

void ProgressSetStep(ProgressBar bar, int32_t step) {
  FlushQuietSteps();
  std::lock_guard<std::mutex> lock(barsMutex);
  if (BarState* state = Find(bar)) state->model.step = step;
}

void ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum) {
  FlushQuietSteps();
  int32_t position = 0;
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    BarState* state = Find(bar);
    if (state == nullptr) return;
    SetRange(state->model, minimum, maximum);
    position = state->model.position;
    state->shown = Shown(*state);
    if (!state->made) return;
  }
  PostToGui([bar, minimum, maximum, position] { SetWidgetRange(bar, minimum, maximum, position); });
}

void ProgressSetPos(ProgressBar bar, int32_t position) {
  ChangeModel(bar, [position](ProgressModel& model) { SetPos(model, position); });
}

void ProgressStep(ProgressBar bar) {
  if (StepsQuietly(bar)) {
    ++quiet.counted;
    return;
  }
  ChangeModel(bar, [](ProgressModel& model) { Step(model); });
}

void ProgressDestroy(ProgressBar bar) {
  FlushQuietSteps();
  {
    std::lock_guard<std::mutex> lock(barsMutex);
    auto found = bars.find(bar);
    if (found == bars.end()) return;
    const bool made = found->second.made;
    bars.erase(found);
    if (!made) return;
  }
  PostToGui([bar] { DestroyWidget(bar); });
}

}  // namespace qelvo_qt
