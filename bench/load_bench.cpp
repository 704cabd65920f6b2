// Loading a tree of 49,999 entries against a bare recursive readdir walk of
// the same tree, in the same run. Prints the ratio and the memory the load took.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/entry_table.h"
#include "support/in_process.h"

namespace {
std::string treeRoot;
double walkSeconds = 0, loadSeconds = 0;
int64_t walkRuns = 0, loadRuns = 0;

void MakeTree() {
  char pattern[] = "/tmp/qelvo-bench-XXXXXX";
  treeRoot = mkdtemp(pattern);
  auto makeFiles = [](const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
      const std::string path = folder + "/track " + std::to_string(i) + ".mp3";
      ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
    }
  };
  // 2,500 folders with the root: 18 files in the root, 19 in each other one.
  makeFiles(treeRoot, 18);
  for (int folder = 0; folder < 2499; ++folder) {
    const std::string path = treeRoot + "/album " + std::to_string(folder);
    std::filesystem::create_directory(path);
    makeFiles(path, 19);
  }
}

int64_t Walk(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int64_t count = 0;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ++count;
    if (entry->d_type == DT_DIR) count += Walk(folder + "/" + entry->d_name);
  }
  closedir(dir);
  return count;
}

void BM_BareReaddirWalk(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Walk(treeRoot));
    walkSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++walkRuns;
  }
}

void BM_LoadWorker(benchmark::State& state) {
  const std::string script = "launch " + treeRoot + "\nwait\n";
  for (auto _ : state) {
    // Each run starts the program, loads and ends it; start and end are small.
    const auto start = std::chrono::steady_clock::now();
    InProcessRun run = RunScriptInProcess(script);
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++loadRuns;
    if (entryCount != 49999) state.SkipWithError("the tree did not load whole");
  }
}

BENCHMARK(BM_BareReaddirWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadWorker)->Unit(benchmark::kMillisecond)->MinTime(2.0);

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
  MakeTree();
  RunScriptInProcess("");  // warm up: the collator and the first program start
  const long before = PeakKilobytes();
  RunScriptInProcess("launch " + treeRoot + "\nwait\n");
  const long grown = PeakKilobytes() - before;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double ratio = (loadSeconds / loadRuns) / (walkSeconds / walkRuns);
  const double tableMiB = (49999.0 * sizeof(Entry) + sizeof(EntryTable)) / (1024 * 1024);
  std::printf("load / bare walk: %.2f (goal: at most 1.5)\n", ratio);
  std::printf("peak memory of the load: %.1f MiB; the table itself: %.1f MiB (goal: at most +16 MiB)\n",
              grown / 1024.0, tableMiB);
  std::filesystem::remove_all(treeRoot);
  return 0;
}
