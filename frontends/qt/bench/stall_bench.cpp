// The Qt window (offscreen) over a drive that answers slowly, as a cheap
// card does: every call that reads it waits a few milliseconds. The user's
// steps run from the event loop as clicks and commands do (a load, a folder
// of 1,000 tagged files listed, a folder of 1,000 albums listed with their
// years, a sort by year, a sort by name, a batch sort and a quick save), and
// a timer ticking every 5 ms records the longest time the event loop did
// not run. Several runs; the median of their longest stalls is printed.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "app/order_state.h"
#include "app/widgets.h"
#include "frontends/common/worker_registry.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/main_window.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/sort_keys.h"
#include "platform/name_codec.h"
#include "tests/support/id3_bytes.h"
#include "tests/support/slow_fs.h"
#include "frontends/qt/widgets.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kReadDelay = std::chrono::milliseconds(3);
constexpr int kFiles = 1000;
constexpr int kAlbums = 1000;
constexpr int kRuns = 3;

std::string tree;

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// tracks/: 1,000 tagged files; albums/: 1,000 folders, each with a tagged first track.
void MakeTree() {
  char pattern[] = "/tmp/qelvo-stall-bench-XXXXXX";
  tree = mkdtemp(pattern);
  std::filesystem::create_directories(tree + "/tracks");
  for (int i = kFiles - 1; i >= 0; --i) {
    char name[64];
    std::snprintf(name, sizeof name, "/tracks/Track %04d.mp3", i);
    Write(tree + name, id3::Mp3WithYear(std::to_string(1960 + i % 60), 2048));
  }
  for (int album = 0; album < kAlbums; ++album) {
    const std::string folder = tree + "/albums/album " + std::to_string(kAlbums - album);
    std::filesystem::create_directories(folder);
    Write(folder + "/01 first.mp3", id3::Mp3WithYear(std::to_string(1960 + album * 7 % 60), 2048));
    Write(folder + "/02 second.mp3", id3::Mp3WithYear("2000", 2048));
  }
}

// ---- the event loop's pulse
Clock::time_point lastTick;
double longestGap = 0;  // seconds, since the last reset
int64_t ticks = 0;

void ResetPulse() {
  lastTick = Clock::now();
  longestGap = 0;
}

void Tick() {
  const Clock::time_point now = Clock::now();
  longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastTick).count());
  lastTick = now;
  ++ticks;
}

// The save asks whether to go on on a drive that does not keep the order: yes.
void AnswerBoxes() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr) return;
  QAbstractButton* button = box->button(QMessageBox::Yes);
  if (button == nullptr) button = box->button(QMessageBox::Ok);
  if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
  if (button != nullptr) button->click();
}

int32_t FolderNamed(const char16_t* name) {
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i]->isFolder && TextEqual(EntryTable[i]->name, name)) return i;
  return -1;
}

void Select(const char16_t* name) {
  const int32_t folder = name == nullptr ? 0 : FolderNamed(name);
  if (folder < 0) {
    std::fprintf(stderr, "no folder to select\n");
    std::exit(1);
  }
  widgetServices->TreeSelect(EntryTable[folder]->treeItem);
}

struct Step {
  const char* name;
  std::function<void()> action;
  std::function<bool()> done;  // what the step must have left
};

// The action runs from the event loop, as a click would; the step lasts
// until no worker runs and what they queued has been shown.
double RunStep(const Step& step, double* seconds) {
  bool done = false;
  const Clock::time_point start = Clock::now();
  ResetPulse();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        step.action();
        done = true;
      },
      Qt::QueuedConnection);
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::sendPostedEvents();  // a message the action posted (a load's) starts its worker
    if (done && RunningWorkerCount() == 0 && !qelvo_qt::AnyPostedCalls()) break;
  }
  // The paint of what changed, up to the next tick, which measures it.
  for (const int64_t before = ticks; ticks == before;)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  *seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return longestGap;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  qelvo_qt::InstallQtWidgets();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // the test command's --benchmark_* arguments are not for this one
  MakeTree();
  ResetApplicationState();
  qelvo_qt::CreateMainWindow();
  qelvo_qt::ShowMainWindow();

  QTimer pulse;
  pulse.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pulse, &QTimer::timeout, &pulse, Tick);
  pulse.start(5);
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, &answer, AnswerBoxes);
  answer.start(5);

  const std::u16string path = DecodeName(tree);
  const auto listed = [](int32_t rows) { return [rows] { return widgetServices->ListRowCount() == rows; }; };
  const auto sorted = [](const char16_t* folder, int32_t state) {
    return [folder, state] { return EntryTable[FolderNamed(folder)]->sortState == state; };
  };
  const std::vector<Step> steps = {
      {"load", [&] { TakeCommandLine(path.c_str()); }, [] { return entryCount == 1 + 2 + kFiles + 3 * kAlbums; }},
      {"list 1,000 tagged files", [] { Select(u"tracks"); }, listed(kFiles)},
      {"list 1,000 albums with their years", [] { Select(u"albums"); },
       [] { return widgetServices->ListRowCount() == kAlbums && EntryTable[FolderNamed(u"album 1")]->yearLoaded == 1; }},
      {"sort the albums by year", [] { DispatchCommand(kCommandSortByYear); }, sorted(u"albums", FindSortKind(kSortByYear)->ascending)},
      {"sort the files by name",
       [] {
         Select(u"tracks");
         DispatchCommand(kCommandSortByName);
       },
       sorted(u"tracks", FindSortKind(kSortByName)->ascending)},
      {"batch sort by name",
       [] {
         Select(nullptr);
         DispatchCommand(kCommandBatchByName);
       },
       listed(2)},
      {"quick save", [] { DispatchCommand(kCommandSaveQuick); }, [] { return orderChanged == 0; }},
  };

  InstallSlowDrive(kReadDelay);
  std::vector<double> runLongest;
  std::vector<std::vector<double>> stepGaps(steps.size()), stepSeconds(steps.size());
  for (int run = 0; run < kRuns; ++run) {
    double longest = 0;
    for (size_t at = 0; at < steps.size(); ++at) {
      double seconds = 0;
      const double gap = RunStep(steps[at], &seconds);
      if (!steps[at].done()) {
        std::fprintf(stderr, "%s: not done\n", steps[at].name);
        return 1;
      }
      stepGaps[at].push_back(gap);
      stepSeconds[at].push_back(seconds);
      longest = std::max(longest, gap);
    }
    runLongest.push_back(longest);
  }
  RemoveSlowDrive();

  std::printf("a drive answering each read in %lld ms, %d runs (medians):\n",
              static_cast<long long>(kReadDelay.count()), kRuns);
  for (size_t at = 0; at < steps.size(); ++at)
    std::printf("  %-36s longest stall %7.1f ms, the step %6.2f s\n", steps[at].name,
                Median(stepGaps[at]) * 1e3, Median(stepSeconds[at]));
  std::printf("qt window over a slow drive: longest stall %.1f ms, median of %d runs (worst %.1f ms) "
              "(goal: at most 50 ms)\n",
              Median(runLongest) * 1e3, kRuns, *std::max_element(runLongest.begin(), runLongest.end()) * 1e3);

  pulse.stop();
  answer.stop();
  qelvo_qt::DestroyMainWindow();
  std::filesystem::remove_all(tree);
  return 0;
}
