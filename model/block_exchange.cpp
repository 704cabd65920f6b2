#include "model/block_exchange.h"

#include <algorithm>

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
