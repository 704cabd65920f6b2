// Sorting a folder by name through the real SortWorker, with the files in
// reverse order (every comparison an exchange) and in a shuffled order (what
// a folder copied over from elsewhere holds), against a bare exchange sort
// making the same comparisons over precomputed keys of the same names: ICU
// sort keys compared with memcmp (the goal), and the texts compared with
// CompareText; at 1,000, 3,000 and 10,000 files, so that growth shows. The
// same sorts with numbers compared by value have the same goal.
//
// Batch sorts through the script front end (in this process), each against
// the load of the same tree: by name, by year and by both, on trees of
// 1,000, 10,000 and 49,999 entries with every album in the root, and by name
// on 49,999 entries of artists and albums. A load that shows a root of
// albums reads every album's year, so the load is also "load plus the year
// reads" for the sorts by year.
#include <fcntl.h>
#include <unistd.h>
#include <unicode/ucol.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/entry_table.h"
#include "platform/name_codec.h"
#include "platform/posix/collation.h"
#include "platform/text.h"
#include "app/workers/sort_worker.h"
#include "ops/sort_options.h"
#include "support/in_process.h"
#include "support/table_check.h"
#include "app/view/folder_tree.h"
#include "app/widgets.h"
#include "frontends/script/script_state.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kFileCounts[] = {1000, 3000, 10000};

struct Totals {
  double seconds = 0;
  int64_t runs = 0;
  std::vector<double> each;
  double Mean() const { return runs ? seconds / runs : 0; }
  double Median() const {
    if (each.empty()) return 0;
    std::vector<double> sorted = each;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  void Add(benchmark::State& state, double s) {
    state.SetIterationTime(s);
    seconds += s;
    ++runs;
    each.push_back(s);
  }
};
std::map<int, Totals> sortTotals, numbersTotals, icuKeyTotals, textKeyTotals;
std::map<int, Totals> shuffledSortTotals, shuffledNumbersTotals, shuffledIcuKeyTotals;
bool sortedRight = true;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names in descending order, so that an ascending sort exchanges at every comparison.
std::vector<std::u16string> ReversedNames(int count) {
  std::vector<std::u16string> names;
  for (int i = count - 1; i >= 0; --i) {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%05d", i);
    names.push_back(u"Track " + DecodeName(digits) + u" - Song title.mp3");
  }
  return names;
}

// The same names in an order fixed by a seed, neither ascending nor descending.
std::vector<std::u16string> ShuffledNames(int count) {
  std::vector<std::u16string> names = ReversedNames(count);
  uint32_t seed = 12345;
  for (size_t i = names.size() - 1; i > 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(names[i], names[seed % (i + 1)]);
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

std::map<int, std::vector<std::u16string>> names, shuffledNames;
std::map<int, std::vector<std::string>> icuKeys, shuffledIcuKeys;

// The worker's sort by name, with runs of digits compared by value or not.
void TimeSortWorker(benchmark::State& state, int32_t numbers, std::map<int, std::vector<std::u16string>>& from,
                    std::map<int, Totals>& totals) {
  const int files = static_cast<int>(state.range(0));
  std::vector<TableRow> table = {{u"R", 1, -1}};
  for (const std::u16string& name : from[files]) table.push_back({name, 0, 0});
  sortOptions.numbers = numbers;
  auto compare = numbers ? CompareTextNumeric : CompareFileNames;
  for (auto _ : state) {
    FillTable(table);
    RebuildTree(0, 0);  // selects the root, which fills the list
    const auto start = Clock::now();
    widgetServices->WaitForWorker(widgetServices->StartWorker(SortWorker, kSortByName));
    totals[files].Add(state, SecondsSince(start));
    for (int32_t i = 2; i < entryCount; ++i)
      if (compare(EntryTable[i - 1]->name, EntryTable[i]->name) > 0) sortedRight = false;
  }
  sortOptions.numbers = 0;
}

void BM_SortWorker(benchmark::State& state) { TimeSortWorker(state, 0, names, sortTotals); }
void BM_SortWorkerNumbers(benchmark::State& state) { TimeSortWorker(state, 1, names, numbersTotals); }
void BM_SortWorkerShuffled(benchmark::State& state) { TimeSortWorker(state, 0, shuffledNames, shuffledSortTotals); }
void BM_SortWorkerNumbersShuffled(benchmark::State& state) {
  TimeSortWorker(state, 1, shuffledNames, shuffledNumbersTotals);
}

void TimeBareSortIcuKeys(benchmark::State& state, std::map<int, std::vector<std::string>>& from,
                         std::map<int, Totals>& totals) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> keys = from[files];
    const auto start = Clock::now();
    ExchangeSort(keys, KeyAfter);
    totals[files].Add(state, SecondsSince(start));
    benchmark::DoNotOptimize(keys.data());
  }
}

void BM_BareSortIcuKeys(benchmark::State& state) { TimeBareSortIcuKeys(state, icuKeys, icuKeyTotals); }
void BM_BareSortIcuKeysShuffled(benchmark::State& state) {
  TimeBareSortIcuKeys(state, shuffledIcuKeys, shuffledIcuKeyTotals);
}

void BM_BareSortTextKeys(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::u16string> keys = names[files];
    const auto start = Clock::now();
    ExchangeSort(keys, [](const std::u16string& a, const std::u16string& b) {
      return CompareText(a.c_str(), b.c_str()) > 0;
    });
    textKeyTotals[files].Add(state, SecondsSince(start));
    benchmark::DoNotOptimize(keys.data());
  }
}

// ---- batch sorts of whole trees
struct Tree {
  const char* what;
  std::string root;
  int32_t entries = 1;  // in the table, the root included
  Totals load;
  std::map<int, Totals> batch;  // by command: 110, 111, 112
};
std::vector<Tree> trees;

void MakeFiles(Tree& tree, const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/track " + std::to_string(i) + ".mp3";
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
  }
  tree.entries += count;
}

std::string NewFolder(const std::string& name) {
  const std::string path = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directory(path);
  return path;
}

// Albums of 19 tracks straight in the root, and rootFiles tracks beside them.
Tree FlatTree(const char* what, int albums, int rootFiles) {
  Tree tree;
  tree.what = what;
  tree.root = NewFolder(std::string("qelvo-sort-bench-") + std::to_string(getpid()) + "-" +
                        std::to_string(albums));
  MakeFiles(tree, tree.root, rootFiles);
  for (int album = 0; album < albums; ++album) {
    const std::string path = tree.root + "/album " + std::to_string(album);
    std::filesystem::create_directory(path);
    ++tree.entries;
    MakeFiles(tree, path, 19);
  }
  return tree;
}

// 49 artists of 50 albums of 19 or 20 tracks: 49,999 entries.
Tree ArtistTree() {
  Tree tree;
  tree.what = "49,999 entries, artists and albums";
  tree.root = NewFolder(std::string("qelvo-sort-bench-") + std::to_string(getpid()) + "-artists");
  int extra = 949;
  for (int artist = 0; artist < 49; ++artist) {
    const std::string artistPath = tree.root + "/artist " + std::to_string(artist);
    std::filesystem::create_directory(artistPath);
    ++tree.entries;
    for (int album = 0; album < 50; ++album) {
      const std::string path = artistPath + "/album " + std::to_string(album);
      std::filesystem::create_directory(path);
      ++tree.entries;
      MakeFiles(tree, path, extra-- > 0 ? 20 : 19);
    }
  }
  return tree;
}

double TimeScript(benchmark::State& state, const Tree& tree, const std::string& more) {
  const auto start = Clock::now();
  RunScriptInProcess("launch " + tree.root + "\nwait\n" + more);
  const double seconds = SecondsSince(start);
  if (entryCount != tree.entries) state.SkipWithError("the tree did not load whole");
  return seconds;
}

void BM_Load(benchmark::State& state) {
  Tree& tree = trees[static_cast<size_t>(state.range(0))];
  for (auto _ : state) tree.load.Add(state, TimeScript(state, tree, ""));
}

bool AnAlbumSortedByName() {
  for (int32_t i = 1; i < entryCount; ++i)
    if (EntryTable[i]->isFolder && EntryTable[i]->sortState == 4) return true;
  return false;
}

void BM_LoadAndBatchSort(benchmark::State& state) {
  Tree& tree = trees[static_cast<size_t>(state.range(0))];
  const int command = static_cast<int>(state.range(1));
  const std::string more = "command " + std::to_string(command) + "\nwait\n";
  for (auto _ : state) tree.batch[command].Add(state, TimeScript(state, tree, more));
  // By year and by both leave the root sorted by year; by name, every album of files by name.
  if (command != 110 && EntryTable[0]->sortState != 6) state.SkipWithError("the root was not sorted by year");
  if (command == 110 && !AnAlbumSortedByName()) state.SkipWithError("no album was sorted by name");
}


void BatchArguments(benchmark::internal::Benchmark* b) {
  for (int tree = 0; tree < 3; ++tree)
    for (int command : {110, 111, 112}) b->Args({tree, command});
  b->Args({3, 110});
}

// The small sorts for two seconds each, the large one three times.
BENCHMARK(BM_SortWorker)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_SortWorkerNumbers)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_BareSortIcuKeys)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_BareSortTextKeys)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_SortWorkerShuffled)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_SortWorkerNumbersShuffled)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_BareSortIcuKeysShuffled)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_SortWorker)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SortWorkerNumbers)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BareSortIcuKeys)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BareSortTextKeys)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SortWorkerShuffled)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SortWorkerNumbersShuffled)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BareSortIcuKeysShuffled)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Load)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LoadAndBatchSort)->Apply(BatchArguments)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Medians of the runs: the worker's against the bare sort's of the same files.
void PrintFolderSorts() {
  if (!sortedRight) std::printf("the sort left the folder out of order\n");
  for (int files : kFileCounts) {
    if (!sortTotals[files].runs || !icuKeyTotals[files].runs) continue;
    const double comparisons = static_cast<double>(files) * (files - 1) / 2;
    std::printf("folder sort of %d files: SortWorker %.1f ns, ICU sort keys %.1f ns, CompareText %.1f ns a comparison\n",
                files, sortTotals[files].Median() / comparisons * 1e9, icuKeyTotals[files].Median() / comparisons * 1e9,
                textKeyTotals[files].Median() / comparisons * 1e9);
    std::printf("folder sort of %d files / exchange sort over ICU keys: %.2f (medians of %lld and %lld runs; goal: at most 1.5)\n",
                files, sortTotals[files].Median() / icuKeyTotals[files].Median(),
                static_cast<long long>(sortTotals[files].runs), static_cast<long long>(icuKeyTotals[files].runs));
    if (numbersTotals[files].runs)
      std::printf("folder sort of %d files with numbers as numbers / exchange sort over ICU keys: %.2f "
                  "(medians of %lld and %lld runs; goal: at most 1.5)\n",
                  files, numbersTotals[files].Median() / icuKeyTotals[files].Median(),
                  static_cast<long long>(numbersTotals[files].runs), static_cast<long long>(icuKeyTotals[files].runs));
    const Totals& bare = shuffledIcuKeyTotals[files];
    if (!bare.runs) continue;
    for (const auto& [what, worker] : {std::pair{"", &shuffledSortTotals}, std::pair{" with numbers as numbers", &shuffledNumbersTotals}})
      if ((*worker)[files].runs)
        std::printf("folder sort of %d shuffled files%s / exchange sort over ICU keys: %.2f "
                    "(medians of %lld and %lld runs; goal: at most 1.5)\n",
                    files, what, (*worker)[files].Median() / bare.Median(),
                    static_cast<long long>((*worker)[files].runs), static_cast<long long>(bare.runs));
  }
}

void PrintBatchSorts() {
  const char* modes[] = {"by name", "by year", "by both"};
  for (const Tree& tree : trees) {
    for (int command : {110, 111, 112}) {
      auto found = tree.batch.find(command);
      if (found == tree.batch.end() || !found->second.runs || !tree.load.runs) continue;
      const double sort = found->second.Mean() - tree.load.Mean();
      std::printf("batch sort %s, %s: %.1f ms / its load %.1f ms: %.2f (goal: at most %s)\n", modes[command - 110],
                  tree.what, sort * 1e3, tree.load.Mean() * 1e3, sort / tree.load.Mean(),
                  command == 110 ? "1.5" : "2");
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  InstallScriptWidgets();
  RunScriptInProcess("");  // the window, and the collator opened once
  const UCollator* collator = TextCollator();  // the very collator the comparisons use
  if (collator == nullptr) {
    std::fprintf(stderr, "no collator\n");
    return 1;
  }
  for (int files : kFileCounts) {
    names[files] = ReversedNames(files);
    for (const std::u16string& name : names[files]) icuKeys[files].push_back(SortKey(collator, name));
    shuffledNames[files] = ShuffledNames(files);
    for (const std::u16string& name : shuffledNames[files])
      shuffledIcuKeys[files].push_back(SortKey(collator, name));
  }
  trees.push_back(FlatTree("1,000 entries", 49, 19));
  trees.push_back(FlatTree("10,000 entries", 499, 19));
  trees.push_back(FlatTree("49,999 entries", 2499, 18));
  trees.push_back(ArtistTree());

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Tree& tree : trees) std::filesystem::remove_all(tree.root);
  PrintFolderSorts();
  PrintBatchSorts();
  return 0;
}
