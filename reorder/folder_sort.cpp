/*
 * Sorts the children of the selected folder in the entry table by exchanging neighbours, each
 * child moving with its whole subtree. SortWorker takes the children from the list rows, works out
 * one comparison text for each, and lets the by-name or by-year rule decide every exchange. The
 * tree and the list are rebuilt from the table only at the end. The folder's sortState remembers
 * the last order, so that the same sort asked for again runs the other way.
 */
#include "reorder/folder_sort.h"

#include <utility>
#include <vector>

#include "model/app_state.h"
#include "model/block_exchange.h"
#include "model/entry_table.h"
#include "ui/content_list.h"
#include "ui/folder_tree.h"
#include "ui/layout.h"
#include "ui/menu_state.h"
#include "ui/widgets.h"

namespace {
constexpr int kCopyUnits = kMaxPath + 1;  // room for the "0" in front

bool StartsWithIgnoringCase(const char16_t* name, const char16_t* prefix, int length) {
  // Room for a prefix of seven units and the terminator; the callers pass 4 and 2.
  char16_t head[8];
  CopyText(head, length + 1, name);
  return CompareTextIgnoreCase(head, prefix) == 0;
}

void ComparisonCopy(const char16_t* name, char16_t* out) {
  // The zero puts "2-a" before "10-a", as "02-a". The first character is not checked to be a
  // digit, so "x-y" becomes "0x-y" too.
  if (TextLength(name) >= 3 && name[1] == u'-') {
    FormatText(out, kCopyUnits, u"0%s", name);
  } else {
    CopyText(out, kCopyUnits, name);
  }
}

// What a child is compared by, worked out once per sort and moved along
// with the child.
struct SortItem {
  std::u16string text;  // a file's comparison copy, a folder's name key or its year
};

SortItem MakeItem(int32_t entry, int32_t key) {
  const Entry* record = EntryTable[entry];
  char16_t text[kCopyUnits];
  if (key != kSortByName) {
    CopyText(text, kCopyUnits, record->year);
  } else if (record->isFolder) {
    NameSortKey(record->name, text);
  } else {
    ComparisonCopy(record->name, text);
  }
  return {text};
}

bool OrderSays(int32_t comparison, bool ascending) {
  // Equal texts give false in both directions, so equal children are not exchanged and keep their
  // order.
  return ascending ? comparison > 0 : comparison < 0;
}

// Whether the child b, now behind a, must come before it.
bool ComesFirstByName(const Entry* a, const Entry* b, const SortItem& keyA, const SortItem& keyB,
                      bool ascending) {
  // Files stand before folders whichever way the sort runs; only two of a kind are compared by
  // text.
  if (!a->isFolder) return !b->isFolder && OrderSays(CompareText(keyA.text.c_str(), keyB.text.c_str()), ascending);
  if (!b->isFolder) return true;
  return OrderSays(CompareText(keyA.text.c_str(), keyB.text.c_str()), ascending);
}

bool ComesFirstByYear(const Entry* a, const Entry* b, const SortItem& yearA, const SortItem& yearB,
                      bool ascending) {
  if (!a->isFolder) return false;
  if (!b->isFolder) return true;
  // Folders without a year go last, ascending or descending, and keep their order among
  // themselves. Files come first and are not reordered.
  if (yearA.text.empty()) return !yearB.text.empty();
  if (yearB.text.empty()) return false;
  return OrderSays(CompareText(yearA.text.c_str(), yearB.text.c_str()), ascending);
}

int32_t NextSortState(int32_t previous, int32_t key, bool* ascending) {
  // By name, a previous state of 4 gives 5, descending; 5, 0 or a year state gives 4. The first +
  // 1 below needs each descending constant to follow its ascending one.
  const int32_t first = key == kSortByName ? kSortNameAscending : kSortYearAscending;
  *ascending = previous != first;
  return *ascending ? first : first + 1;
}
}  // namespace

void NameSortKey(const char16_t* name, char16_t* out) {
  const int length = TextLength(name);
  // The least length is the prefix plus one unit, so dropping it never leaves an empty key: "the
  // x" becomes "x", "the " stays.
  if (length >= 5 && StartsWithIgnoringCase(name, u"the ", 4)) {
    CopyText(out, kMaxPath, name + 4);
  } else if (length >= 3 && StartsWithIgnoringCase(name, u"a ", 2)) {
    CopyText(out, kMaxPath, name + 2);
  } else {
    CopyText(out, kMaxPath, name);
  }
}

int32_t CompareFileNames(const char16_t* a, const char16_t* b) {
  char16_t copyA[kCopyUnits];
  char16_t copyB[kCopyUnits];
  ComparisonCopy(a, copyA);
  ComparisonCopy(b, copyB);
  return CompareText(copyA, copyB);
}

uint32_t SortWorker(intptr_t parameter) {
  const int32_t key = parameter == kSortByName ? kSortByName : kSortByYear;
  const int32_t rows = ListRowCount();
  if (rows < 2) return 0;
  std::vector<int32_t> children(rows);
  for (int32_t row = 0; row < rows; ++row) children[row] = ListRowParam(row);
  const int32_t folder = selectedFolder;
  const int32_t previous = EntryTable[folder]->sortState;

  abortRequested = 0;
  SetBusy(1);
  ShowStatus(u"ソート中");
  CreateProgressBar();
  // One step for each comparison: 5 rows make 4 + 3 + 2 + 1 = 10.
  ProgressSetRange(progressBar, 0, rows * (rows - 1) / 2);
  ProgressSetPos(progressBar, 0);

  bool ascending = true;
  EntryTable[folder]->sortState = NextSortState(previous, key, &ascending);

  std::vector<SortItem> items;
  items.reserve(rows);
  for (int32_t child : children) items.push_back(MakeItem(child, key));

  const int32_t last = rows - 1;
  for (int32_t i = 0; i < last && !abortRequested; ++i) {
    for (int32_t k = last; k > i && !abortRequested; --k) {
      // Looked up afresh each time, since an exchange changes which records these indices name.
      const Entry* a = EntryTable[children[k - 1]];
      const Entry* b = EntryTable[children[k]];
      const bool exchange = key == kSortByName
                                ? ComesFirstByName(a, b, items[k - 1], items[k], ascending)
                                : ComesFirstByYear(a, b, items[k - 1], items[k], ascending);
      if (exchange) {
        // The front block's start stays, the other's moves with the block sizes: neighbours at 3
        // (2 entries) and 5 (4 entries) end up at 3 and 7. So children holds places and is not
        // swapped, while items must be.
        SwapBlocks(children[k - 1], children[k]);
        std::swap(items[k - 1], items[k]);
      }
      ProgressStep(progressBar);
    }
  }
  // The exchanges made so far stay in the table; only the remembered order goes back.
  if (abortRequested) EntryTable[folder]->sortState = previous;

  RebuildTree(folder, 0);
  FillList(folder);
  SetBusy(0);
  TreeSelect(EntryTable[folder]->treeItem);
  return 0;
}
