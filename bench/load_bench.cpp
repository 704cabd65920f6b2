// Loading trees against a bare recursive readdir walk of the same tree, in
// the same run: 49,999 entries of artists and albums, and every album in the
// root at 1,000, 10,000 and 49,999 entries, so that growth shows. Prints the
// ratios and the memory the load took.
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
#include "frontends/script/script_state.h"

namespace {
// Tree 0: artists, albums, tracks; then every album in the root.
constexpr int kTrees = 4;
std::string trees[kTrees];
const int32_t kEntries[kTrees] = {49999, 49999, 1000, 10000};  // in the table, the root included
const char* const kTreeNames[kTrees] = {"artists/albums/tracks, 49,999 entries",
                                        "albums in the root, 49,999 entries, a year look-up each",
                                        "albums in the root, 1,000 entries", "albums in the root, 10,000 entries"};
double walkSeconds[kTrees], loadSeconds[kTrees];
int64_t walkRuns[kTrees], loadRuns[kTrees];

void MakeFiles(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/track " + std::to_string(i) + ".mp3";
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
  }
}

std::string NewTreeFolder() {
  char pattern[] = "/tmp/qelvo-bench-XXXXXX";
  return mkdtemp(pattern);
}

// 49,999 entries as a music drive holds them: 49 artists of 50 albums of
// 19 or 20 tracks. The root's list then has 49 rows, none with a track.
std::string MakeArtistTree() {
  const std::string root = NewTreeFolder();
  int extra = 949;
  for (int artist = 0; artist < 49; ++artist) {
    const std::string artistPath = root + "/artist " + std::to_string(artist);
    std::filesystem::create_directory(artistPath);
    for (int album = 0; album < 50; ++album) {
      const std::string path = artistPath + "/album " + std::to_string(album);
      std::filesystem::create_directory(path);
      MakeFiles(path, extra-- > 0 ? 20 : 19);
    }
  }
  return root;
}

// Albums of 19 tracks straight in the root, and rootFiles beside them:
// showing the root looks up the year of every album, one file opened each.
std::string MakeFlatTree(int albums, int rootFiles) {
  const std::string root = NewTreeFolder();
  MakeFiles(root, rootFiles);
  for (int folder = 0; folder < albums; ++folder) {
    const std::string path = root + "/album " + std::to_string(folder);
    std::filesystem::create_directory(path);
    MakeFiles(path, 19);
  }
  return root;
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
  const int tree = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Walk(trees[tree]));
    walkSeconds[tree] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++walkRuns[tree];
  }
}

void BM_LoadWorker(benchmark::State& state) {
  const int tree = static_cast<int>(state.range(0));
  const std::string script = "launch " + trees[tree] + "\nwait\n";
  for (auto _ : state) {
    // Each run starts the program, loads and ends it; start and end are small.
    const auto start = std::chrono::steady_clock::now();
    InProcessRun run = RunScriptInProcess(script);
    loadSeconds[tree] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++loadRuns[tree];
    if (entryCount != kEntries[tree]) state.SkipWithError("the tree did not load whole");
  }
}

BENCHMARK(BM_BareReaddirWalk)->Unit(benchmark::kMillisecond)->DenseRange(0, kTrees - 1);
BENCHMARK(BM_LoadWorker)->Unit(benchmark::kMillisecond)->DenseRange(0, kTrees - 1);

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Ratio(int tree) {
  return (loadSeconds[tree] / loadRuns[tree]) / (walkSeconds[tree] / walkRuns[tree]);
}
}  // namespace

int main(int argc, char** argv) {
  InstallScriptWidgets();
  trees[0] = MakeArtistTree();
  trees[1] = MakeFlatTree(2499, 18);
  trees[2] = MakeFlatTree(49, 19);
  trees[3] = MakeFlatTree(499, 19);
  RunScriptInProcess("");  // warm up: the collator and the first program start
  const long before = PeakKilobytes();
  RunScriptInProcess("launch " + trees[0] + "\nwait\n");
  const long grown = PeakKilobytes() - before;
  const int64_t tableBytes = EntryStorageBytes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double tableMiB = static_cast<double>(tableBytes) / (1024 * 1024);
  std::printf("load / bare walk (%s): %.2f (goal: at most 1.5)\n", kTreeNames[0], Ratio(0));
  for (int tree = 1; tree < kTrees; ++tree)
    std::printf("load / bare walk (%s): %.2f\n", kTreeNames[tree], Ratio(tree));
  std::printf("peak memory of the load: %.1f MiB; the table itself: %.1f MiB (goal: at most +16 MiB)\n",
              grown / 1024.0, tableMiB);
  for (const std::string& tree : trees) std::filesystem::remove_all(tree);
  return 0;
}
