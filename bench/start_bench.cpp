// A whole process of qelvo-script that starts, loads a tree of 1,000 entries
// and ends, against find over the same tree, both started the same way in
// the same run. The start is timed twice: with the built collator in the
// cache folder (as every start after the first), and with an empty cache
// folder (the collator built from its rules, as the first start).
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/script_run.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string root, warmCache, coldCache;
struct Tally {
  double seconds = 0;
  int64_t runs = 0;
  double Mean() const { return runs ? seconds / runs : 0; }
};
Tally findTally, warmTally, coldTally;

// 50 album folders of 19 tracks and the 50 folders: 1,000 entries.
void MakeTree() {
  char pattern[] = "/tmp/qelvo-start-bench-XXXXXX";
  const std::string base = mkdtemp(pattern);
  root = base + "/music";
  warmCache = base + "/warm-cache";
  coldCache = base + "/cold-cache";
  for (int album = 0; album < 50; ++album) {
    const std::string folder = root + "/album " + std::to_string(album);
    fs::create_directories(folder);
    for (int track = 0; track < 19; ++track)
      ::close(::open((folder + "/track " + std::to_string(track) + ".mp3").c_str(), O_CREAT | O_WRONLY, 0644));
  }
}

qelvo::test::ProcessRequest ScriptRequest(const std::string& cache) {
  qelvo::test::ProcessRequest request;
  request.argv = {qelvo::test::scriptPath()};
  request.input = "launch " + root + "\nwait\nstatus\n";
  request.env = {"XDG_CACHE_HOME=" + cache};
  return request;
}

double TimeRun(const qelvo::test::ProcessRequest& request, qelvo::test::ProcessResult* result) {
  const auto start = Clock::now();
  *result = qelvo::test::runProcess(request);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Count(benchmark::State& state, Tally& tally, double seconds) {
  state.SetIterationTime(seconds);
  tally.seconds += seconds;
  ++tally.runs;
}

void BM_Find(benchmark::State& state) {
  qelvo::test::ProcessRequest request;
  request.argv = {"find", root};
  for (auto _ : state) {
    qelvo::test::ProcessResult result;
    const double seconds = TimeRun(request, &result);
    if (!result.ok() || qelvo::test::splitLines(result.out).size() != 1001) {
      state.SkipWithError("find did not list the tree");
      break;
    }
    Count(state, findTally, seconds);
  }
}

// The status bar's first part counts the folders, the root among them, in either language.
bool Loaded(const qelvo::test::ProcessResult& result) {
  return result.ok() && result.out.find("status\t0\t") != std::string::npos &&
         result.out.find(" 51 ") != std::string::npos;
}

void BM_StartAndLoad(benchmark::State& state) {
  const qelvo::test::ProcessRequest request = ScriptRequest(warmCache);
  for (auto _ : state) {
    qelvo::test::ProcessResult result;
    const double seconds = TimeRun(request, &result);
    if (!Loaded(result)) {
      state.SkipWithError("the tree did not load");
      break;
    }
    Count(state, warmTally, seconds);
  }
}

void BM_StartAndLoadWithoutCache(benchmark::State& state) {
  const qelvo::test::ProcessRequest request = ScriptRequest(coldCache);
  for (auto _ : state) {
    fs::remove_all(coldCache);
    qelvo::test::ProcessResult result;
    const double seconds = TimeRun(request, &result);
    if (!Loaded(result)) {
      state.SkipWithError("the tree did not load");
      break;
    }
    Count(state, coldTally, seconds);
  }
}

BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK(BM_StartAndLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
BENCHMARK(BM_StartAndLoadWithoutCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
}  // namespace

int main(int argc, char** argv) {
  MakeTree();
  qelvo::test::ProcessResult first;
  TimeRun(ScriptRequest(warmCache), &first);  // the first start writes the cache
  if (!Loaded(first)) {
    std::fprintf(stderr, "qelvo-script did not load the tree:\n%s%s", first.out.c_str(), first.err.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (findTally.runs && warmTally.runs)
    std::printf("start and load of 1,000 entries / find: %.2f (goal: at most 3)\n",
                warmTally.Mean() / findTally.Mean());
  if (findTally.runs && coldTally.runs)
    std::printf("the same, the collator built from its rules (no cache) / find: %.2f\n",
                coldTally.Mean() / findTally.Mean());
  fs::remove_all(fs::path(root).parent_path());
  return 0;
}
