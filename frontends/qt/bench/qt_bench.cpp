// The Qt front end (offscreen) against qelvo-script on the same trees, in the
// same run: loading 49,999 entries, sorting a folder of 3,000 files by name,
// a batch sort by name of the 49,999 entries, and listing a folder of 1,000
// rows. Each Qt job ends with the window painted, as a user would see it.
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
#include <string>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "app/view/layout.h"
#include "app/command_table.h"
#include "app/commands.h"
#include "app/main_window.h"
#include "frontends/qt/gui_thread.h"
#include "frontends/qt/window.h"

namespace {
using Clock = std::chrono::steady_clock;

std::string loadTree, listTree, sortTree;
constexpr int kScriptLoads = 12;
constexpr int kScriptListings = 2000;
constexpr int kScriptSorts = 12;
constexpr int kScriptBatchSorts = 6;
constexpr int kSortFiles = 3000;

struct Tally {
  double seconds = 0;
  int64_t runs = 0;
  double Mean() const { return runs > 0 ? seconds / runs : 0; }
};
Tally qtLoad, scriptLoad, qtList, scriptList, qtSort, scriptSort, qtBatch, scriptBatch, qtFrame;

void MakeFiles(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/track " + std::to_string(i) + ".mp3";
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
  }
}

void MakeTrees() {
  char pattern[] = "/tmp/qelvo-qt-bench-XXXXXX";
  const std::string base = mkdtemp(pattern);
  // 2,500 folders with the root: 18 files in the root, 19 in each other one.
  loadTree = base + "/load";
  std::filesystem::create_directory(loadTree);
  MakeFiles(loadTree, 18);
  for (int folder = 0; folder < 2499; ++folder) {
    const std::string path = loadTree + "/album " + std::to_string(folder);
    std::filesystem::create_directory(path);
    MakeFiles(path, 19);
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

void BM_QtLoad(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    LoadInWindow(loadTree);
    qtLoad.seconds += Seconds(start);
    ++qtLoad.runs;
    if (entryCount != 49999) state.SkipWithError("the tree did not load whole");
  }
}

void BM_ScriptLoad(benchmark::State& state) {
  const std::string once = "launch " + loadTree + "\nwait\n";
  std::string more = once;
  for (int i = 0; i < kScriptLoads; ++i) more += once;
  for (auto _ : state) {
    const double seconds = (RunScript(more) - RunScript(once)) / kScriptLoads;
    state.SetIterationTime(seconds);
    scriptLoad.seconds += seconds;
    ++scriptLoad.runs;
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
    const auto start = Clock::now();
    TreeSelect(EntryTable[many]->treeItem);
    Paint();
    TreeSelect(EntryTable[0]->treeItem);
    Paint();
    qtList.seconds += Seconds(start);
    ++qtList.runs;
  }
  TreeSelect(EntryTable[many]->treeItem);
  if (ListRowCount() != 1000) state.SkipWithError("the folder did not list whole");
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
  TreeSelect(EntryTable[many]->treeItem);
  Paint();
  for (auto _ : state) {
    const auto start = Clock::now();
    qelvo_qt::Window()->update();
    qelvo_qt::Window()->Client()->update();
    Paint();
    qtFrame.seconds += Seconds(start);
    ++qtFrame.runs;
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
  TreeSelect(EntryTable[many]->treeItem);
  Paint();
  for (auto _ : state) {
    const auto start = Clock::now();
    RunCommandInWindow(kCommandSortByName);
    qtSort.seconds += Seconds(start);
    ++qtSort.runs;
  }
  if (ListRowCount() != kSortFiles) state.SkipWithError("the folder did not list whole");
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

// A batch sort by name of the whole tree of 49,999 entries.
void BM_QtBatchSort(benchmark::State& state) {
  LoadInWindow(loadTree);
  for (auto _ : state) {
    const auto start = Clock::now();
    RunCommandInWindow(kCommandBatchByName);
    qtBatch.seconds += Seconds(start);
    ++qtBatch.runs;
    if (entryCount != 49999) state.SkipWithError("the tree did not stay whole");
  }
}

void BM_ScriptBatchSort(benchmark::State& state) {
  const std::string once = "launch " + loadTree + "\nwait\n";
  std::string more = once;
  for (int i = 0; i < kScriptBatchSorts; ++i) more += "command 110\nwait\n";
  for (auto _ : state) {
    const double seconds = (RunScript(more) - RunScript(once)) / kScriptBatchSorts;
    state.SetIterationTime(seconds);
    scriptBatch.seconds += seconds;
    ++scriptBatch.runs;
  }
}

BENCHMARK(BM_QtLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScriptLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_QtList)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScriptList)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_QtFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_QtSort)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScriptSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_QtBatchSort)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScriptBatchSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MakeTrees();
  ResetApplicationState();
  qelvo_qt::CreateMainWindow();
  qelvo_qt::ShowMainWindow();
  LoadInWindow(loadTree);  // warm up: the collator and the first load

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  struct Line {
    const char* job;
    const Tally& qt;
    const Tally& script;
  };
  const Line lines[] = {{"load of 49,999 entries", qtLoad, scriptLoad},
                        {"folder sort of 3,000 files", qtSort, scriptSort},
                        {"batch sort by name of 49,999 entries", qtBatch, scriptBatch},
                        {"listing 1,000 rows, twice", qtList, scriptList}};
  double worst = 0;
  for (const Line& line : lines) {
    if (line.qt.runs == 0 || line.script.runs == 0) continue;
    const double ratio = line.qt.Mean() / line.script.Mean();
    worst = std::max(worst, ratio);
    std::printf("qt window, painted / script: %s: qt %.2f ms, script %.2f ms: %.2f (goal: at most 1.2)\n",
                line.job, line.qt.Mean() * 1e3, line.script.Mean() * 1e3, ratio);
  }
  std::printf("qt / script, the largest: %.2f (goal: at most 1.2)\n", worst);
  if (qtFrame.runs > 0)
    std::printf("one frame of the window (1,000 rows listed) painted again: %.2f ms\n", qtFrame.Mean() * 1e3);

  qelvo_qt::DestroyMainWindow();
  std::filesystem::remove_all(std::filesystem::path(loadTree).parent_path());
  return 0;
}
