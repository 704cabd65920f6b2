// What keeping the edits for undo costs at 50,000 entries (49 artists of 50
// albums of 19 or 20 tracks, every folder's children in reverse name
// order), each against its baseline in the same run:
// - a batch sort that keeps its step (its folders noted before they are
//   sorted, the reordered ones kept) against the same batch sort alone, by
//   name (every album reordered) and in random order (every folder);
// - the undo and the redo of that batch sort, through the command and with
//   the tree and list shown again, against the batch sort itself;
// - the step a move keeps of the root's 49 artists (noted before, compared
//   after) against the whole move of an artist through MoveSelection;
// - the bytes the batch sorts' steps hold against the table's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/edit_history.h"
#include "app/move_selection.h"
#include "app/view/folder_tree.h"
#include "app/widgets.h"
#include "model/entry_table.h"
#include "ops/batch_sort.h"
#include "support/in_process.h"
#include "support/table_check.h"
#include "frontends/script/script_state.h"

namespace {
using Clock = std::chrono::steady_clock;

struct Totals {
  std::vector<double> each;
  void Add(benchmark::State& state, double seconds) {
    state.SetIterationTime(seconds);
    each.push_back(seconds);
  }
  double Median() const {
    if (each.empty()) return 0;
    std::vector<double> sorted = each;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};
std::map<int, Totals> bare, kept, undone, redone;
Totals moves, moveSteps;
std::map<int, double> stepBytes;
double tableBytes = 0;
bool allRight = true;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::u16string Numbered(const char16_t* what, int number) {
  std::u16string digits;
  for (int i = 0; i < 3; ++i, number /= 10) digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
  return what + digits;
}

// 49,999 entries; within each folder the names run backwards.
std::vector<TableRow> ArtistTable() {
  std::vector<TableRow> rows = {{u"R", 1, -1}};
  int extra = 949;
  for (int artist = 48; artist >= 0; --artist) {
    const int32_t artistIndex = static_cast<int32_t>(rows.size());
    rows.push_back({Numbered(u"artist ", artist), 1, 0});
    for (int album = 49; album >= 0; --album) {
      const int32_t albumIndex = static_cast<int32_t>(rows.size());
      rows.push_back({Numbered(u"album ", album), 1, artistIndex});
      for (int track = (extra-- > 0 ? 19 : 18); track >= 0; --track)
        rows.push_back({Numbered(u"track ", track) + u".mp3", 0, albumIndex});
    }
  }
  return rows;
}

const std::vector<TableRow>& Table() {
  static const std::vector<TableRow> table = ArtistTable();
  return table;
}

// The batch worker's hooks: the sort state noted at the visit, the order before the sort.
void NoteFolder(int32_t folder, void*) { NoteSortStateBeforeEdit(folder); }
void NoteAndSort(int32_t folder, int32_t key, void*) {
  NoteFolderBeforeEdit(folder);
  SortFolderInTable(folder, key, kNoProgress);
}

// The table as filled, record for record.
bool AsFilled(const std::vector<TableRow>& filled) {
  const std::vector<TableRow> now = ReadTable();
  if (now.size() != filled.size()) return false;
  for (size_t i = 0; i < now.size(); ++i)
    if (now[i].name != filled[i].name || now[i].parent != filled[i].parent) return false;
  return true;
}

// The sort as the batch worker runs it: each folder noted, the step kept.
void SortKeepingTheStep(int mode) {
  BeginOrderEdit();
  BatchSort(0, mode, {NoteFolder, NoteAndSort, nullptr}, kNoProgress);
  EndOrderEdit(0);
}

// The batch sort alone and keeping its step, in turn, each on the table as
// filled; which goes first changes from run to run.
void BM_BatchSortAloneAndKeepingItsStep(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  int run = 0;
  for (auto _ : state) {
    double both = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool keeping = (turn + run) % 2 == 0;
      FillTable(Table());
      ClearEditHistory();
      const auto start = Clock::now();
      if (keeping) {
        SortKeepingTheStep(mode);
      } else {
        BatchSort(0, mode, {nullptr, nullptr, nullptr}, kNoProgress);
      }
      const double seconds = SecondsSince(start);
      (keeping ? kept : bare)[mode].each.push_back(seconds);
      both += seconds;
      if (!keeping) continue;
      if (!CanUndoOrderEdit()) allRight = false;
      stepBytes[mode] = static_cast<double>(EditHistoryBytes());
      tableBytes = static_cast<double>(EntryStorageBytes());
    }
    state.SetIterationTime(both);
    ++run;
  }
}

void BM_UndoAndRedoOfTheBatchSort(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    FillTable(Table());
    ClearEditHistory();
    RebuildTree(0, 0);
    SortKeepingTheStep(mode);
    const std::vector<TableRow> sorted = ReadTable();
    auto start = Clock::now();
    UndoOrderEdit();
    const double undo = SecondsSince(start);
    if (!AsFilled(Table())) allRight = false;
    start = Clock::now();
    RedoOrderEdit();
    const double redo = SecondsSince(start);
    if (!AsFilled(sorted)) allRight = false;
    undone[mode].Add(state, undo);
    redone[mode].each.push_back(redo);
  }
}

// An artist moved down in the root (a block of about a thousand entries),
// as Alt+Down moves it; and the step such a move keeps, alone.
void BM_MoveOfAnArtist(benchmark::State& state) {
  FillTable(Table());
  ClearEditHistory();
  RebuildTree(0, 0);
  for (auto _ : state) {
    widgetServices->ListSetRowState(0, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
    const auto start = Clock::now();
    MoveSelection(0);
    moves.Add(state, SecondsSince(start));
    widgetServices->ListSetRowState(1, 0, kRowSelected | kRowFocused);
  }
  if (!CanUndoOrderEdit()) allRight = false;
}

// The root's heads as the list gives them to the move.
std::vector<int32_t> RootHeads() {
  std::vector<int32_t> heads;
  for (int32_t i = 1; i < entryCount; ++i)
    if (EntryTable[i]->parent == 0) heads.push_back(i);
  return heads;
}

void BM_StepOfAMoveAlone(benchmark::State& state) {
  FillTable(Table());
  const std::vector<int32_t> heads = RootHeads();
  for (auto _ : state) {
    const auto start = Clock::now();
    BeginOrderEdit();
    NoteFolderBeforeEdit(0, &heads);
    EndOrderEdit(0, {heads[1]}, &heads);  // the same notes and comparison; nothing moved, nothing kept
    moveSteps.Add(state, SecondsSince(start));
  }
}

BENCHMARK(BM_BatchSortAloneAndKeepingItsStep)->Arg(kBatchByName)->Arg(kBatchRandom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_UndoAndRedoOfTheBatchSort)->Arg(kBatchByName)->Arg(kBatchRandom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_MoveOfAnArtist)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(BM_StepOfAMoveAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

void PrintRatios() {
  if (!allRight) std::printf("an undo or a redo did not give the order it should\n");
  const std::map<int, const char*> modes = {{kBatchByName, "by name"}, {kBatchRandom, "in random order"}};
  for (const auto& [mode, what] : modes) {
    if (bare[mode].each.empty() || kept[mode].each.empty()) continue;
    const double sort = bare[mode].Median();
    std::printf("batch sort %s of 49,999 entries keeping its step %.1f ms / alone %.1f ms: %.3f (medians of %zu runs each; goal: at most 1.05)\n",
                what, kept[mode].Median() * 1e3, sort * 1e3, kept[mode].Median() / sort, kept[mode].each.size());
    if (!undone[mode].each.empty())
      std::printf("undo of it %.1f ms, redo %.1f ms, shown again / the batch sort: %.2f and %.2f (goal: at most 1)\n",
                  undone[mode].Median() * 1e3, redone[mode].Median() * 1e3, undone[mode].Median() / sort,
                  redone[mode].Median() / sort);
    std::printf("its step %.0f KiB / the table's %.0f KiB: %.3f (goal: at most 0.25)\n", stepBytes[mode] / 1024,
                tableBytes / 1024, stepBytes[mode] / tableBytes);
  }
  if (!moves.each.empty() && !moveSteps.each.empty())
    std::printf("the step of a move in the root %.2f us / the move %.1f us: %.4f (goal: at most 0.05)\n",
                moveSteps.Median() * 1e6, moves.Median() * 1e6, moveSteps.Median() / moves.Median());
}
}  // namespace

int main(int argc, char** argv) {
  InstallScriptWidgets();
  RunScriptInProcess("");  // the window, as the program shows it
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  return 0;
}
