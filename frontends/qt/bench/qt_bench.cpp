// The Qt front end (offscreen) against qelvo-script on the same trees, in the
// same run: loading trees of 999, 9,999 and 49,999 entries, sorting a folder
// of 3,000 files by name, a batch sort by name of each tree, and listing a
// folder of 1,000 rows. Each Qt job ends with the window painted, as a user
// would see it. The script front end paints nothing, so each Qt job is also
// set against the script's time plus the time the window spent painting
// during that job (the frames it paints).
//
// Both sides are timed warm. The Qt window runs in this process; for
// qelvo-script, each run is timed twice, once with the extra work and once
// without, and the difference is the work's own time, so its start (the
// collator, the first load) is not counted against it.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "app/view/layout.h"
#include "app/command_table.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/main_window.h"
#include "frontends/qt/widgets.h"

namespace {
using Clock = std::chrono::steady_clock;

std::string listTree, sortTree;
constexpr int kScriptLoads = 12;
constexpr int kScriptListings = 2000;
constexpr int kScriptSorts = 12;
constexpr int kScriptBatchSorts = 6;
constexpr int kSortFiles = 3000;

// The trees that are loaded and batch sorted: 20 entries a folder less one.
constexpr int kTreeFolders[] = {50, 500, 2500};
std::map<int, std::string> loadTrees;  // by entry count
int Entries(int folders) { return 20 * folders - 1; }

struct Tally {
  double seconds = 0;
  double painted = 0;  // of seconds, the time spent painting (Qt only)
  int64_t runs = 0;
  double Mean() const { return runs > 0 ? seconds / runs : 0; }
  double MeanPainted() const { return runs > 0 ? painted / runs : 0; }
};
std::map<int, Tally> qtLoad, scriptLoad, qtBatch, scriptBatch;
Tally qtList, scriptList, qtSort, scriptSort, qtFrame;

// The time the window spends painting: update requests and paint events
// carried out, the outermost ones only.
double paintSeconds = 0;

class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint;
    if (!paint || depth > 0) return QApplication::notify(receiver, event);
    ++depth;
    const auto start = std::chrono::steady_clock::now();
    const bool done = QApplication::notify(receiver, event);
    paintSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    --depth;
    return done;
  }

 private:
  int depth = 0;
};

void MakeFiles(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/track " + std::to_string(i) + ".mp3";
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
  }
}

std::string benchBase;

void MakeTrees() {
  char pattern[] = "/tmp/qelvo-qt-bench-XXXXXX";
  const std::string base = mkdtemp(pattern);
  benchBase = base;
  // Folders with the root: 18 files in the root, 19 in each other one.
  for (const int folders : kTreeFolders) {
    const std::string tree = base + "/load" + std::to_string(folders);
    std::filesystem::create_directory(tree);
    MakeFiles(tree, 18);
    for (int folder = 0; folder < folders - 1; ++folder) {
      const std::string path = tree + "/album " + std::to_string(folder);
      std::filesystem::create_directory(path);
      MakeFiles(path, 19);
    }
    loadTrees[Entries(folders)] = tree;
  }
  // Names in descending order: an ascending sort exchanges at every comparison.
  sortTree = base + "/sort";
  std::filesystem::create_directories(sortTree + "/many");
  for (int i = kSortFiles - 1; i >= 0; --i) {
    char name[64];
    std::snprintf(name, sizeof name, "/many/Track %04d - Song title.mp3", i);
    ::close(::open((sortTree + name).c_str(), O_CREAT | O_WRONLY, 0644));
  }
  MakeFiles(sortTree, 1);
  listTree = base + "/list";
  std::filesystem::create_directories(listTree + "/many");
  MakeFiles(listTree + "/many", 1000);
  MakeFiles(listTree, 1);
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the user sees at the end of a job: the queued calls carried out and
// the whole window painted.
void Paint() {
  qelvo_qt::RunPostedCalls();
  qelvo_qt::Window()->Settle();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();  // the paint of what changed
}

void LoadInWindow(const std::string& path) {
  TakeCommandLine(DecodeName(path).c_str());
  QCoreApplication::processEvents();
  qelvo_qt::WaitForAllWorkers();
  Paint();
}

void RunCommandInWindow(int32_t command) {
  DispatchCommand(command);
  qelvo_qt::WaitForAllWorkers();
  Paint();
}

int32_t FolderNamed(const char16_t* name) {
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i]->isFolder && TextEqual(EntryTable[i]->name, name)) return i;
  return -1;
}

double RunScript(const std::string& script) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  const auto start = Clock::now();
  process.start(QELVO_SCRIPT_PROGRAM, {});
  process.waitForStarted();
  process.write(script.data(), static_cast<qint64>(script.size()));
  process.closeWriteChannel();
  process.waitForFinished(-1);
  return Seconds(start);
}

// Times a Qt job: its whole time and the painting within it.
template <class Job>
void TimeQtJob(Tally& tally, Job job) {
  const double paintedBefore = paintSeconds;
  const auto start = Clock::now();
  job();
  tally.seconds += Seconds(start);
  tally.painted += paintSeconds - paintedBefore;
  ++tally.runs;
}

void BM_QtLoad(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string& tree = loadTrees[entries];
  LoadInWindow(tree);  // the same target as the runs that follow
  for (auto _ : state) {
    TimeQtJob(qtLoad[entries], [&] { LoadInWindow(tree); });
    if (entryCount != entries) state.SkipWithError("the tree did not load whole");
  }
}

void BM_ScriptLoad(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string once = "launch " + loadTrees[entries] + "\nwait\n";
  std::string more = once;
  for (int i = 0; i < kScriptLoads; ++i) more += once;
  for (auto _ : state) {
    const double seconds = (RunScript(more) - RunScript(once)) / kScriptLoads;
    state.SetIterationTime(seconds);
    scriptLoad[entries].seconds += seconds;
    ++scriptLoad[entries].runs;
  }
}

// One listing: the folder of 1,000 rows is selected, then the root again.
void BM_QtList(benchmark::State& state) {
  LoadInWindow(listTree);
  const int32_t many = FolderNamed(u"many");
  if (many < 0) {
    state.SkipWithError("no folder of 1,000 rows");
    return;
  }
  for (auto _ : state) {
    TimeQtJob(qtList, [&] {
      widgetServices->TreeSelect(EntryTable[many]->treeItem);
      Paint();
      widgetServices->TreeSelect(EntryTable[0]->treeItem);
      Paint();
    });
  }
  widgetServices->TreeSelect(EntryTable[many]->treeItem);
  if (widgetServices->ListRowCount() != 1000) state.SkipWithError("the folder did not list whole");
}

// What a frame alone costs: the window showing the folder of 1,000 rows
// painted again with nothing changed. The script front end paints nothing.
void BM_QtFrame(benchmark::State& state) {
  LoadInWindow(listTree);
  const int32_t many = FolderNamed(u"many");
  if (many < 0) {
    state.SkipWithError("no folder of 1,000 rows");
    return;
  }
  widgetServices->TreeSelect(EntryTable[many]->treeItem);
  Paint();
  for (auto _ : state) {
    TimeQtJob(qtFrame, [] {
      qelvo_qt::Window()->update();
      qelvo_qt::Window()->Client()->update();
      Paint();
    });
  }
}

void BM_ScriptList(benchmark::State& state) {
  const std::string once = "launch " + listTree + "\nwait\n";
  std::string more = once;
  for (int i = 0; i < kScriptListings; ++i) more += "select many\nselect .\n";
  for (auto _ : state) {
    const double seconds = (RunScript(more) - RunScript(once)) / kScriptListings;
    state.SetIterationTime(seconds);
    scriptList.seconds += seconds;
    ++scriptList.runs;
  }
}

// A sort of the folder of 3,000 files by name; each sort reverses the last.
void BM_QtSort(benchmark::State& state) {
  LoadInWindow(sortTree);
  const int32_t many = FolderNamed(u"many");
  if (many < 0) {
    state.SkipWithError("no folder of 3,000 files");
    return;
  }
  widgetServices->TreeSelect(EntryTable[many]->treeItem);
  Paint();
  for (auto _ : state) TimeQtJob(qtSort, [] { RunCommandInWindow(kCommandSortByName); });
  if (widgetServices->ListRowCount() != kSortFiles) state.SkipWithError("the folder did not list whole");
}

void BM_ScriptSort(benchmark::State& state) {
  const std::string once = "launch " + sortTree + "\nwait\nselect many\n";
  std::string more = once;
  for (int i = 0; i < kScriptSorts; ++i) more += "command 108\nwait\n";
  for (auto _ : state) {
    const double seconds = (RunScript(more) - RunScript(once)) / kScriptSorts;
    state.SetIterationTime(seconds);
    scriptSort.seconds += seconds;
    ++scriptSort.runs;
  }
}

// A batch sort by name of a whole tree.
void BM_QtBatchSort(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  LoadInWindow(loadTrees[entries]);
  for (auto _ : state) {
    TimeQtJob(qtBatch[entries], [] { RunCommandInWindow(kCommandBatchByName); });
    if (entryCount != entries) state.SkipWithError("the tree did not stay whole");
  }
}

void BM_ScriptBatchSort(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string once = "launch " + loadTrees[entries] + "\nwait\n";
  std::string more = once;
  for (int i = 0; i < kScriptBatchSorts; ++i) more += "command 110\nwait\n";
  for (auto _ : state) {
    const double seconds = (RunScript(more) - RunScript(once)) / kScriptBatchSorts;
    state.SetIterationTime(seconds);
    scriptBatch[entries].seconds += seconds;
    ++scriptBatch[entries].runs;
  }
}

void TreeSizes(benchmark::internal::Benchmark* bench) {
  for (const int folders : kTreeFolders) bench->Arg(Entries(folders));
}

BENCHMARK(BM_QtLoad)->Apply(TreeSizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScriptLoad)->Apply(TreeSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_QtList)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScriptList)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_QtFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_QtSort)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScriptSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_QtBatchSort)->Apply(TreeSizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScriptBatchSort)->Apply(TreeSizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}  // namespace

// 49999 as "49,999".
std::string Grouped(int number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

int main(int argc, char** argv) {
  qelvo_qt::InstallQtWidgets();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TimedApplication app(argc, argv);
  MakeTrees();
  ResetApplicationState();
  qelvo_qt::CreateMainWindow();
  qelvo_qt::ShowMainWindow();
  LoadInWindow(loadTrees.rbegin()->second);  // warm up: the collator and the first load

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  struct Line {
    std::string job;
    const Tally& qt;
    const Tally& script;
  };
  std::vector<Line> lines;
  for (const auto& [entries, tree] : loadTrees)
    lines.push_back({"load of " + Grouped(entries) + " entries", qtLoad[entries], scriptLoad[entries]});
  lines.push_back({"folder sort of 3,000 files", qtSort, scriptSort});
  for (const auto& [entries, tree] : loadTrees)
    lines.push_back(
        {"batch sort by name of " + Grouped(entries) + " entries", qtBatch[entries], scriptBatch[entries]});
  lines.push_back({"listing 1,000 rows, twice", qtList, scriptList});
  double worst = 0;
  for (const Line& line : lines) {
    if (line.qt.runs == 0 || line.script.runs == 0) continue;
    const double ratio = line.qt.Mean() / line.script.Mean();
    worst = std::max(worst, ratio);
    std::printf("qt window, painted / script: %s: qt %.2f ms, script %.2f ms: %.2f (goal: at most 1.2)\n",
                line.job.c_str(), line.qt.Mean() * 1e3, line.script.Mean() * 1e3, ratio);
  }
  std::printf("qt / script, the largest: %.2f (goal: at most 1.2)\n", worst);
  double worstPainted = 0;
  for (const Line& line : lines) {
    if (line.qt.runs == 0 || line.script.runs == 0) continue;
    const double baseline = line.script.Mean() + line.qt.MeanPainted();
    const double ratio = line.qt.Mean() / baseline;
    worstPainted = std::max(worstPainted, ratio);
    std::printf(
        "qt window / (script + the frames qt painted): %s: qt %.2f ms, script %.2f ms + frames %.2f ms: %.2f "
        "(goal: at most 1.2)\n",
        line.job.c_str(), line.qt.Mean() * 1e3, line.script.Mean() * 1e3, line.qt.MeanPainted() * 1e3, ratio);
  }
  std::printf("qt / (script + frames), the largest: %.2f (goal: at most 1.2)\n", worstPainted);
  if (qtFrame.runs > 0)
    std::printf("one frame of the window (1,000 rows listed) painted again: %.2f ms\n", qtFrame.Mean() * 1e3);

  qelvo_qt::DestroyMainWindow();
  std::filesystem::remove_all(benchBase);
  return 0;
}
