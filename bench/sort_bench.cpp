// Sorting a folder of 3,000 files by name through the real SortWorker, with
// the files in reverse order (every comparison an exchange), against a bare
// exchange sort making the same comparisons over precomputed keys of the same
// names: ICU sort keys compared with memcmp (the goal), and the texts compared
// with CompareText. Also times a batch sort (both keys) of a 49,999-entry tree
// through the script front end.
#include <fcntl.h>
#include <unistd.h>
#include <unicode/ucol.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "platform/posix/collation.h"
#include "platform/text.h"
#include "app/workers/sort_worker.h"
#include "support/in_process.h"
#include "support/table_check.h"
#include "app/view/folder_tree.h"
#include "app/widgets.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 3000;

struct Totals {
  double seconds = 0;
  int64_t runs = 0;
  double Mean() const { return runs ? seconds / runs : 0; }
};
Totals sortTotals, icuKeyTotals, textKeyTotals, batchTotals, loadTotals;
bool sortedRight = true;

// Names in descending order, so that an ascending sort exchanges at every comparison.
std::vector<std::u16string> ReversedNames() {
  std::vector<std::u16string> names;
  for (int i = kFiles - 1; i >= 0; --i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", i);
    names.push_back(u"Track " + DecodeName(digits) + u" - Song title.mp3");
  }
  return names;
}

std::string SortKey(const UCollator* collator, const std::u16string& text) {
  std::string key(64, '\0');
  for (;;) {
    const int32_t needed = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.c_str()), -1,
                                           reinterpret_cast<uint8_t*>(key.data()),
                                           static_cast<int32_t>(key.size()));
    if (needed <= static_cast<int32_t>(key.size())) {
      key.resize(needed);
      return key;
    }
    key.resize(needed);
  }
}

bool KeyAfter(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order > 0 || (order == 0 && a.size() > b.size());
}

// The worker's loop without the table, the list or the bar.
template <class Key, class After>
void ExchangeSort(std::vector<Key>& keys, After after) {
  const int32_t last = static_cast<int32_t>(keys.size()) - 1;
  for (int32_t i = 0; i < last; ++i)
    for (int32_t k = last; k > i; --k)
      if (after(keys[k - 1], keys[k])) std::swap(keys[k - 1], keys[k]);
}

std::vector<std::u16string> names;
std::vector<std::string> icuKeys;

void BM_SortWorker(benchmark::State& state) {
  std::vector<TableRow> table = {{u"R", 1, -1}};
  for (const std::u16string& name : names) table.push_back({name, 0, 0});
  for (auto _ : state) {
    FillTable(table);
    RebuildTree(0, 0);  // selects the root, which fills the list
    const auto start = Clock::now();
    WaitForWorker(StartWorker(SortWorker, kSortByName));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    sortTotals.seconds += seconds;
    ++sortTotals.runs;
    for (int32_t i = 2; i < entryCount; ++i)
      if (CompareFileNames(EntryTable[i - 1]->name, EntryTable[i]->name) > 0) sortedRight = false;
  }
}

void BM_BareSortIcuKeys(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> keys = icuKeys;
    const auto start = Clock::now();
    ExchangeSort(keys, KeyAfter);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    icuKeyTotals.seconds += seconds;
    ++icuKeyTotals.runs;
    benchmark::DoNotOptimize(keys.data());
  }
}

void BM_BareSortTextKeys(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::u16string> keys = names;
    const auto start = Clock::now();
    ExchangeSort(keys, [](const std::u16string& a, const std::u16string& b) {
      return CompareText(a.c_str(), b.c_str()) > 0;
    });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    textKeyTotals.seconds += seconds;
    ++textKeyTotals.runs;
    benchmark::DoNotOptimize(keys.data());
  }
}

// ---- batch sort of a large tree
std::string treeRoot;

void MakeTree() {
  char pattern[] = "/tmp/qelvo-sort-bench-XXXXXX";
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

void TimeScript(benchmark::State& state, const std::string& more, Totals& totals) {
  for (auto _ : state) {
    const auto start = Clock::now();
    RunScriptInProcess("launch " + treeRoot + "\nwait\n" + more);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    totals.seconds += seconds;
    ++totals.runs;
    if (entryCount != 49999) state.SkipWithError("the tree did not load whole");
  }
}

void BM_LoadOnly(benchmark::State& state) { TimeScript(state, "", loadTotals); }
void BM_LoadAndBatchSortBoth(benchmark::State& state) {
  TimeScript(state, "command 112\nwait\n", batchTotals);
  if (EntryTable[0]->sortState != 6) state.SkipWithError("the root was not sorted by year");
}

BENCHMARK(BM_SortWorker)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_BareSortIcuKeys)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_BareSortTextKeys)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LoadAndBatchSortBoth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
  RunScriptInProcess("");  // the window, and the collator built once
  names = ReversedNames();
  const UCollator* collator = TextCollator();  // the very collator the comparisons use
  if (collator == nullptr) {
    std::fprintf(stderr, "no collator\n");
    return 1;
  }
  for (const std::u16string& name : names) icuKeys.push_back(SortKey(collator, name));
  MakeTree();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(treeRoot);

  if (!sortedRight) std::printf("the sort left the folder out of order\n");
  if (sortTotals.runs && icuKeyTotals.runs && textKeyTotals.runs) {
    const double comparisons = double{kFiles} * (kFiles - 1) / 2;
    std::printf("per comparison: SortWorker %.1f ns, ICU sort keys %.1f ns, CompareText %.1f ns\n",
                sortTotals.Mean() / comparisons * 1e9, icuKeyTotals.Mean() / comparisons * 1e9,
                textKeyTotals.Mean() / comparisons * 1e9);
    std::printf("sort / baseline: %.2f (goal: at most 2)\n", sortTotals.Mean() / icuKeyTotals.Mean());
    std::printf("sort / CompareText baseline: %.2f\n", sortTotals.Mean() / textKeyTotals.Mean());
  }
  if (batchTotals.runs && loadTotals.runs)
    std::printf("batch sort (both keys) of the root of 49,999 entries: %.2f s (load excluded)\n",
                batchTotals.Mean() - loadTotals.Mean());
  return 0;
}
