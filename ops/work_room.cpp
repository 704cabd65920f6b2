#include "ops/work_room.h"

#include <cstddef>
#include <vector>

#include "model/entry_table.h"

namespace {
constexpr uint64_t kSlotBytes = 32;
constexpr uint64_t kDotEntries = 2 * kSlotBytes;  // FAT's "." and ".."

// FAT: a short entry and one long-name slot per 13 units; exFAT: two
// entries and one name slot per 15 units.
uint64_t EntryBytes(const char16_t* name) {
  const uint64_t length = static_cast<uint64_t>(TextLength(name));
  const uint64_t fat = 1 + (length + 12) / 13;
  const uint64_t exfat = 2 + (length + 14) / 15;
  return kSlotBytes * (fat > exfat ? fat : exfat);
}

uint64_t WholeClusters(uint64_t bytes, uint64_t cluster) {
  const uint64_t clusters = (bytes + cluster - 1) / cluster;
  return (clusters > 0 ? clusters : 1) * cluster;
}
}  // namespace

uint64_t WorkFolderRoom(int32_t root, uint32_t clusterSize) {
  const uint64_t cluster = clusterSize > 0 ? clusterSize : 512;
  const int32_t end = SubtreeEnd(root);
  // Bytes of directory entries per folder of the subtree, by table index.
  std::vector<uint64_t> held(static_cast<std::size_t>(end - root), kDotEntries);
  for (int32_t i = root + 1; i < end; ++i) held[EntryTable[i]->parent - root] += EntryBytes(EntryTable[i]->name);
  uint64_t room = cluster;  // to spare
  for (int32_t i = root; i < end; ++i)
    if (i == root || EntryTable[i]->isFolder) room += WholeClusters(held[i - root], cluster);
  return room;
}
