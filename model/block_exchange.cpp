#include "model/block_exchange.h"

#include <algorithm>
#include <utility>

#include "model/entry_table.h"

void SwapBlocks(const int32_t& first, int32_t& second) {
  const int32_t a = first;
  const int32_t b = second;
  if (b == a + 1 && !EntryTable[b]->isFolder) {
    // Two single records, the common case of a sort among files: nothing
    // inside the blocks to shift, and the second index stays a + 1.
    std::swap(EntryTable[a], EntryTable[b]);
    return;
  }
  const int32_t end = EntryTable[b]->isFolder ? SubtreeEnd(b) : b + 1;
  const int32_t n = end - b;  // records of the second block
  const int32_t m = b - a;    // records of the first block
  second = a + n;

  // The slots exchange their records; the heads keep their parent, every
  // other record of a block shifts by the size of the other block.
  std::rotate(EntryTable + a, EntryTable + b, EntryTable + end);
  for (int32_t k = a + 1; k < a + n; ++k) EntryTable[k]->parent -= m;
  for (int32_t k = a + n + 1; k < end; ++k) EntryTable[k]->parent += n;
}

std::vector<Entry*> ChildRecords(int32_t folder) {
  std::vector<Entry*> records;
  const int32_t above = EntryTable[folder]->parent;
  for (int32_t i = folder + 1; i < entryCount && EntryTable[i]->parent > above; ++i)
    if (EntryTable[i]->parent == folder) records.push_back(EntryTable[i]);
  return records;
}

int32_t PlaceChildren(int32_t folder, const std::vector<Entry*>& order) {
  return PlaceChildren(folder, order.data(), order.size());
}

int32_t PlaceChildren(int32_t folder, Entry* const* order, size_t count) {
  const int32_t end = SubtreeEnd(folder);
  std::vector<int32_t> heads;
  // Each head's record with its block, ordered by the record's address: a
  // folder's children are looked up without a hash table's node each.
  std::vector<std::pair<const Entry*, int32_t>> blockOf;
  for (int32_t i = folder + 1; i < end; ++i) {
    if (EntryTable[i]->parent != folder) continue;
    blockOf.emplace_back(EntryTable[i], static_cast<int32_t>(heads.size()));
    heads.push_back(i);
  }
  if (heads.size() != count) return 0;
  std::sort(blockOf.begin(), blockOf.end());
  std::vector<int32_t> blocks(count);
  std::vector<uint8_t> used(count, 0);
  for (size_t k = 0; k < count; ++k) {
    const auto found = std::lower_bound(blockOf.begin(), blockOf.end(), std::pair<const Entry*, int32_t>(order[k], -1));
    if (found == blockOf.end() || found->first != order[k] || used[found->second]) return 0;
    used[found->second] = 1;
    blocks[k] = found->second;
  }
  heads.push_back(end);
  std::vector<Entry*> placed;
  placed.reserve(static_cast<size_t>(end - folder - 1));
  for (const int32_t block : blocks) {
    const int32_t from = heads[block];
    const int32_t to = heads[block + 1];
    // A head keeps its parent; every other record of the block moves with it.
    const int32_t shift = folder + 1 + static_cast<int32_t>(placed.size()) - from;
    placed.push_back(EntryTable[from]);
    for (int32_t j = from + 1; j < to; ++j) {
      EntryTable[j]->parent += shift;
      placed.push_back(EntryTable[j]);
    }
  }
  std::copy(placed.begin(), placed.end(), EntryTable + folder + 1);
  return 1;
}
