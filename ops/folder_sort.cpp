#include "ops/folder_sort.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include "model/block_exchange.h"
#include "model/entry_table.h"
#include "ops/sort_options.h"
#include "ops/sort_plans.h"

namespace {
constexpr int kCopyUnits = kMaxName + 1;  // a name, and room for the "0" in front

bool StartsWithIgnoringCase(const char16_t* name, const std::u16string& prefix) {
  char16_t head[kMaxName];
  if (prefix.size() >= static_cast<size_t>(kMaxName)) return false;  // longer than any name
  CopyText(head, static_cast<int>(prefix.size()) + 1, name);
  return CompareTextIgnoreCase(head, prefix.c_str()) == 0;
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

// The ranks of texts already in one order, ascending or descending (as a
// sort leaves a folder, and as sorting it again finds it), from the
// comparisons of neighbours alone; false at the first pair that breaks
// both orders.
bool RanksOfOneRun(const std::vector<std::u16string>& texts, int (*compare)(const char16_t*, const char16_t*),
                   std::vector<int32_t>& ranks) {
  const size_t count = texts.size();
  ranks.assign(count, 0);
  int32_t direction = 0;  // of the run so far: -1 ascending, 1 descending, 0 all equal
  for (size_t i = 1; i < count; ++i) {
    const int32_t order = compare(texts[i - 1].c_str(), texts[i].c_str());
    const int32_t sign = (order > 0) - (order < 0);
    if (sign != 0 && direction != 0 && sign != direction) return false;
    if (sign != 0) direction = sign;
    ranks[i] = ranks[i - 1] + (sign != 0);  // steps, counted from the first text
  }
  if (direction > 0) {  // the last text is the lowest
    const int32_t top = ranks.back();
    for (int32_t& rank : ranks) rank = top - rank;
  }
  return true;
}

std::vector<SortItem> MakeItems(const std::vector<int32_t>& children, int32_t key) {
  const size_t count = children.size();
  auto compare = key == kSortByName && sortOptions.numbers ? CompareTextNumeric : CompareText;
  std::vector<std::u16string> texts;
  texts.reserve(count);
  for (int32_t child : children) texts.push_back(SortText(child, key));
  std::vector<SortItem> items(count);
  std::vector<int32_t> runRanks;
  if (RanksOfOneRun(texts, compare, runRanks)) {
    for (size_t i = 0; i < count; ++i) items[i] = {runRanks[i], EntryTable[children[i]]->isFolder, texts[i].empty()};
    return items;
  }
  // Ranking costs n log n text comparisons instead of one per exchange step.
  std::vector<int32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    return compare(texts[x].c_str(), texts[y].c_str()) < 0;
  });
  int32_t rank = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t at = order[i];
    if (i > 0 && compare(texts[order[i - 1]].c_str(), texts[at].c_str()) != 0) ++rank;
    items[at] = {rank, EntryTable[children[at]]->isFolder, texts[at].empty()};
  }
  return items;
}

bool OrderSays(int32_t comparison, bool ascending) {
  return ascending ? comparison > 0 : comparison < 0;
}

bool ComesFirstByYear(const SortItem& a, const SortItem& b, bool ascending) {
  if (!a.isFolder) return false;
  if (!b.isFolder) return true;
  if (a.noText) return !b.noText;
  if (b.noText) return false;
  return OrderSays(a.rank - b.rank, ascending);
}

// A planned order: b comes first when its place is before a's.
bool ComesFirstByPlan(const SortItem& a, const SortItem& b) { return b.rank < a.rank; }

// Gives each child, in place of its rank, its place in the name sort's
// order: its side (files or folders first; one side when mixed), then its
// rank in the sort's direction. Comparing places then decides each exchange
// as comparing side, then rank in that direction, would, with one comparison.
void PlaceByName(std::vector<SortItem>& items, bool ascending, int32_t placement) {
  int32_t ranks = 0;
  for (const SortItem& item : items) ranks = std::max(ranks, item.rank + 1);
  for (SortItem& item : items) {
    const int32_t side = placement == kPlaceMixed ? 0 : placement == kPlaceFoldersFirst ? item.isFolder == 0 : item.isFolder != 0;
    item.rank = side * ranks + (ascending ? item.rank : ranks - 1 - item.rank);
  }
}

// The exchange sort itself: from the end towards position i, each pair that
// exchange says is out of order trades places, blocks and all; abort asked
// before each comparison, one step reported after each.
// Children that are all single records side by side (files only) under a
// plain rank order: the same sort over their slots and ranks alone. The
// record a pass carries towards the front is kept at hand rather than read
// back from where it was just written (a read of a store just made stalls).
void ExchangeSortOfFiles(std::vector<int32_t>& children, const std::vector<SortItem>& items,
                         const Progress& progress) {
  const int32_t last = static_cast<int32_t>(children.size()) - 1;
  Entry** slots = EntryTable + children[0];
  std::vector<int32_t> ranks(children.size());
  for (size_t i = 0; i < items.size(); ++i) ranks[i] = items[i].rank;
  for (int32_t i = 0; i < last && !AbortAsked(progress); ++i) {
    int32_t carriedRank = ranks[last];
    Entry* carried = slots[last];
    int32_t k = last;
    for (; k > i && !AbortAsked(progress); --k) {
      const int32_t frontRank = ranks[k - 1];
      Entry* const front = slots[k - 1];
      if (carriedRank < frontRank) {  // an exchange: the carried record goes on towards the front
        ranks[k] = frontRank;
        slots[k] = front;
      } else {  // the carried record stays at k; the one in front is carried on
        ranks[k] = carriedRank;
        slots[k] = carried;
        carriedRank = frontRank;
        carried = front;
      }
      StepDone(progress);
    }
    ranks[k] = carriedRank;  // where the pass ended, at its end or at an abort
    slots[k] = carried;
  }
}

bool AllSingleFiles(const std::vector<int32_t>& children, const std::vector<SortItem>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].isFolder || children[i] != children[0] + static_cast<int32_t>(i)) return false;
  return true;
}

template <class Exchange>
void ExchangeSort(std::vector<int32_t>& children, std::vector<SortItem>& items, const Progress& progress,
                  Exchange exchange) {
  const int32_t last = static_cast<int32_t>(children.size()) - 1;
  for (int32_t i = 0; i < last && !AbortAsked(progress); ++i) {
    for (int32_t k = last; k > i && !AbortAsked(progress); --k) {
      if (exchange(items[k - 1], items[k])) {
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
}

// The kind of a key; a number that is no key sorts by year.
const SortKind& KindOf(int32_t key) {
  const SortKind* kind = FindSortKind(key);
  return kind != nullptr ? *kind : *FindSortKind(kSortByYear);
}

// Ascending unless the folder's last sort was this one ascending: a kind
// with a direction then reverses.
int32_t NextSortState(int32_t previous, const SortKind& kind, bool* ascending) {
  *ascending = previous != kind.ascending || !HasDirection(kind);
  return *ascending ? kind.ascending : kind.descending;
}

// Two files as the name sort orders them, numbers by value when chosen.
int32_t CompareFilesByName(int32_t a, int32_t b) {
  char16_t copyA[kCopyUnits];
  char16_t copyB[kCopyUnits];
  ComparisonCopy(EntryTable[a]->name, copyA);
  ComparisonCopy(EntryTable[b]->name, copyB);
  return sortOptions.numbers ? CompareTextNumeric(copyA, copyB) : CompareText(copyA, copyB);
}

// Each child's rank is its place in the planned order.
std::vector<SortItem> PlannedItems(const std::vector<int32_t>& children, SortPlan plan, bool ascending) {
  const std::vector<int32_t> places = PlannedPlaces(children, plan, ascending, CompareFilesByName);
  std::vector<SortItem> items(children.size());
  for (size_t i = 0; i < children.size(); ++i) items[i] = {places[i], EntryTable[children[i]]->isFolder, 0};
  return items;
}
}  // namespace

void NameSortKey(const char16_t* name, char16_t* out) {
  const int length = TextLength(name);
  for (const std::u16string& prefix : sortOptions.prefixes) {
    const int prefixLength = static_cast<int>(prefix.size());
    if (length > prefixLength && StartsWithIgnoringCase(name, prefix)) {
      CopyText(out, kMaxName, name + prefixLength);
      return;
    }
  }
  CopyText(out, kMaxName, name);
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

int32_t SortBarRange(int32_t children) {
  return static_cast<int32_t>(std::min<int64_t>(SortComparisons(children), std::numeric_limits<int32_t>::max()));
}

void SortChildren(int32_t folder, std::vector<int32_t>& children, int32_t key,
                  const Progress& progress) {
  const int32_t previous = EntryTable[folder]->sortState;
  const SortKind& kind = KindOf(key);
  bool ascending = true;
  EntryTable[folder]->sortState = NextSortState(previous, kind, &ascending);

  const bool planned = kind.plan != nullptr;
  const int32_t placement = sortOptions.placement;
  std::vector<SortItem> items = planned ? PlannedItems(children, kind.plan, ascending) : MakeItems(children, key);

  if (planned || key == kSortByName) {
    if (!planned) PlaceByName(items, ascending, placement);
    if (!items.empty() && AllSingleFiles(children, items)) {
      ExchangeSortOfFiles(children, items, progress);
    } else {
      ExchangeSort(children, items, progress, ComesFirstByPlan);
    }
  } else {
    ExchangeSort(children, items, progress,
                 [ascending](const SortItem& a, const SortItem& b) { return ComesFirstByYear(a, b, ascending); });
  }
  if (AbortAsked(progress)) EntryTable[folder]->sortState = previous;
}
