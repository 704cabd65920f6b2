// Listing a folder of 1,000 album folders, each looked up for the year of
// its first track (a 4 KiB tag before 5 MB of audio), against opening each
// of those files and reading exactly its tag's bytes, in the same run.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/entry_table.h"
#include "support/id3_bytes.h"
#include "support/in_process.h"
#include "app/view/content_list.h"
#include "frontends/script/script_state.h"

namespace {
constexpr int kAlbums = 1000;
constexpr int kTagBytes = 4096;
std::string root;
std::vector<std::string> firstTracks;
double listSeconds = 0, baselineSeconds = 0;
int64_t listRuns = 0, baselineRuns = 0;
// The fastest run of each: what the work costs when nothing else on the
// machine gets in its way.
double listFastest = 1e9, baselineFastest = 1e9;

void MakeTree() {
  char pattern[] = "/tmp/qelvo-list-bench-XXXXXX";
  root = mkdtemp(pattern);
  for (int album = 0; album < kAlbums; ++album) {
    const std::string folder = root + "/album " + std::to_string(album);
    std::filesystem::create_directory(folder);
    const std::string track = folder + "/01 track.mp3";
    std::ofstream(track, std::ios::binary)
        << id3::Mp3WithYear(std::to_string(1960 + album % 60), kTagBytes, 0);
    std::filesystem::resize_file(track, 5'000'000);  // the audio: a hole, read as zeros
    std::ofstream(folder + "/02 track.mp3", std::ios::binary) << id3::Mp3WithYear("2000", kTagBytes, 0);
    firstTracks.push_back(track);
  }
}

void BM_FillList(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; i < entryCount; ++i) EntryTable[i]->yearLoaded = 0;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    FillList(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    listSeconds += seconds;
    listFastest = std::min(listFastest, seconds);
    ++listRuns;
  }
}

void BM_ReadExactTags(benchmark::State& state) {
  std::vector<char> buffer(kTagBytes);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& track : firstTracks) {
      const int fd = ::open(track.c_str(), O_RDONLY);
      benchmark::DoNotOptimize(::read(fd, buffer.data(), 10));
      benchmark::DoNotOptimize(::read(fd, buffer.data() + 10, kTagBytes - 10));
      ::close(fd);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    baselineSeconds += seconds;
    baselineFastest = std::min(baselineFastest, seconds);
    ++baselineRuns;
  }
}

BENCHMARK(BM_ReadExactTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  InstallScriptWidgets();
  MakeTree();
  // Loaded through the program; the list is then refilled directly on this
  // thread, which is the user-interface thread of the script front end.
  InProcessRun run = RunScriptInProcess("launch " + root + "\nwait\n");
  if (entryCount != 1 + 3 * kAlbums) {
    std::fprintf(stderr, "the tree did not load: %d entries\n%s", entryCount, run.Text().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("FillList / exact tag reads: %.2f fastest runs, %.2f means (goal: at most 1.3)\n",
              listFastest / baselineFastest, (listSeconds / listRuns) / (baselineSeconds / baselineRuns));
  std::filesystem::remove_all(root);
  return 0;
}
