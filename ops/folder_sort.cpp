#include "ops/folder_sort.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "model/block_exchange.h"
#include "model/entry_table.h"

namespace {
constexpr int kCopyUnits = kMaxPath + 1;  // room for the "0" in front

bool StartsWithIgnoringCase(const char16_t* name, const char16_t* prefix, int length) {
  char16_t head[8];
  CopyText(head, length + 1, name);
  return CompareTextIgnoreCase(head, prefix) == 0;
}

void ComparisonCopy(const char16_t* name, char16_t* out) {
  if (TextLength(name) >= 3 && name[1] == u'-') {
    FormatText(out, kCopyUnits, u"0%s", name);
  } else {
    CopyText(out, kCopyUnits, name);
  }
}

// The text a child is compared by: a file's comparison copy, a folder's
// name key, or the year.
std::u16string SortText(int32_t entry, int32_t key) {
  const Entry* record = EntryTable[entry];
  char16_t text[kCopyUnits];
  if (key != kSortByName) {
    CopyText(text, kCopyUnits, record->year);
  } else if (record->isFolder) {
    NameSortKey(record->name, text);
  } else {
    ComparisonCopy(record->name, text);
  }
  return text;
}

// What a child is compared by, worked out once per sort and moved along
// with the child. rank places its text among the children's texts (equal
// texts share one), so comparing ranks gives what comparing the texts would.
struct SortItem {
  int32_t rank;
  int32_t isFolder;
  int32_t noText;  // an empty year
};

std::vector<SortItem> MakeItems(const std::vector<int32_t>& children, int32_t key) {
  const size_t count = children.size();
  std::vector<std::u16string> texts;
  texts.reserve(count);
  for (int32_t child : children) texts.push_back(SortText(child, key));
  // Ranking costs n log n text comparisons instead of one per exchange step.
  std::vector<int32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    return CompareText(texts[x].c_str(), texts[y].c_str()) < 0;
  });
  std::vector<SortItem> items(count);
  int32_t rank = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t at = order[i];
    if (i > 0 && CompareText(texts[order[i - 1]].c_str(), texts[at].c_str()) != 0) ++rank;
    items[at] = {rank, EntryTable[children[at]]->isFolder, texts[at].empty()};
  }
  return items;
}

bool OrderSays(int32_t comparison, bool ascending) {
  return ascending ? comparison > 0 : comparison < 0;
}

// Whether the child b, now behind a, must come before it.
bool ComesFirstByName(const SortItem& a, const SortItem& b, bool ascending) {
  if (!a.isFolder) return !b.isFolder && OrderSays(a.rank - b.rank, ascending);
  if (!b.isFolder) return true;
  return OrderSays(a.rank - b.rank, ascending);
}

bool ComesFirstByYear(const SortItem& a, const SortItem& b, bool ascending) {
  if (!a.isFolder) return false;
  if (!b.isFolder) return true;
  if (a.noText) return !b.noText;
  if (b.noText) return false;
  return OrderSays(a.rank - b.rank, ascending);
}

int32_t NextSortState(int32_t previous, int32_t key, bool* ascending) {
  const int32_t first = key == kSortByName ? kSortNameAscending : kSortYearAscending;
  *ascending = previous != first;
  return *ascending ? first : first + 1;
}
}  // namespace

void NameSortKey(const char16_t* name, char16_t* out) {
  const int length = TextLength(name);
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

std::vector<int32_t> ChildrenOf(int32_t folder) {
  std::vector<int32_t> children;
  const int32_t end = SubtreeEnd(folder);
  for (int32_t i = folder + 1; i < end; i = SubtreeEnd(i)) children.push_back(i);
  return children;
}

int64_t SortComparisons(int32_t children) { return int64_t{children} * (children - 1) / 2; }

void SortChildren(int32_t folder, std::vector<int32_t>& children, int32_t key,
                  const Progress& progress) {
  const int32_t rows = static_cast<int32_t>(children.size());
  const int32_t previous = EntryTable[folder]->sortState;
  bool ascending = true;
  EntryTable[folder]->sortState = NextSortState(previous, key, &ascending);

  std::vector<SortItem> items = MakeItems(children, key);

  const int32_t last = rows - 1;
  for (int32_t i = 0; i < last && !AbortAsked(progress); ++i) {
    for (int32_t k = last; k > i && !AbortAsked(progress); --k) {
      const bool exchange = key == kSortByName ? ComesFirstByName(items[k - 1], items[k], ascending)
                                               : ComesFirstByYear(items[k - 1], items[k], ascending);
      if (exchange) {
        // Two files are single records side by side: the exchange SwapBlocks
        // would make, without looking at the records themselves.
        if (!items[k - 1].isFolder && !items[k].isFolder) {
          std::swap(EntryTable[children[k - 1]], EntryTable[children[k]]);
        } else {
          SwapBlocks(children[k - 1], children[k]);
        }
        std::swap(items[k - 1], items[k]);
      }
      StepDone(progress);
    }
  }
  if (AbortAsked(progress)) EntryTable[folder]->sortState = previous;
}
