#include "model/entry_table.h"

#include <cstdlib>
#include <cstring>

#include "model/paths.h"

Entry* EntryTable[kEntryTableSize];
int32_t entryCount = 0;
EntryHeap* entryHeap = nullptr;

namespace {
constexpr int32_t kRecordsPerChunk = 1024;

struct EntryChunk {
  EntryChunk* next;
  int32_t used;
  Entry records[kRecordsPerChunk];
};
}  // namespace

struct EntryHeap {
  EntryChunk* chunks;  // newest first
};

namespace {
Entry* AllocateRecord() {
  if (entryHeap == nullptr) {
    entryHeap = static_cast<EntryHeap*>(std::calloc(1, sizeof(EntryHeap)));
    if (entryHeap == nullptr) return nullptr;
  }
  EntryChunk* chunk = entryHeap->chunks;
  if (chunk == nullptr || chunk->used == kRecordsPerChunk) {
    // calloc: fresh records are all zero.
    chunk = static_cast<EntryChunk*>(std::calloc(1, sizeof(EntryChunk)));
    if (chunk == nullptr) return nullptr;
    chunk->next = entryHeap->chunks;
    entryHeap->chunks = chunk;
  }
  return &chunk->records[chunk->used++];
}
}  // namespace

int32_t AddEntry(const char16_t* name, int32_t parent, int32_t isFolder) {
  Entry* record = AllocateRecord();
  if (record == nullptr) return -1;
  CopyText(record->name, kMaxPath, name);
  record->parent = parent;
  record->isFolder = isFolder;
  const int32_t index = entryCount;
  EntryTable[index] = record;
  entryCount = index + 1;
  return index;
}

int32_t SubtreeEnd(int32_t index) {
  const int32_t parent = EntryTable[index]->parent;
  int32_t j = index + 1;
  while (j < entryCount && EntryTable[j]->parent > parent) ++j;
  return j;
}

int32_t BuildEntryPath(int32_t index, char16_t* out) {
  int32_t chain[kMaxPath];  // every level adds at least one unit
  int32_t depth = 0;
  for (int32_t i = index; i >= 0; i = EntryTable[i]->parent) {
    if (depth == kMaxPath) {
      out[0] = 0;
      return 0;
    }
    chain[depth++] = i;
  }
  if (!CopyText(out, kMaxPath, EntryTable[chain[depth - 1]]->name)) {
    out[0] = 0;
    return 0;
  }
  char16_t joined[kMaxPath];
  for (int32_t level = depth - 2; level >= 0; --level) {
    if (!JoinPath(joined, kMaxPath, out, EntryTable[chain[level]]->name)) {
      out[0] = 0;
      return 0;
    }
    std::memcpy(out, joined, sizeof(joined));
  }
  return 1;
}

void ReleaseEntryStorage() {
  if (entryHeap == nullptr) return;
  EntryChunk* chunk = entryHeap->chunks;
  while (chunk != nullptr) {
    EntryChunk* next = chunk->next;
    std::free(chunk);
    chunk = next;
  }
  std::free(entryHeap);
  entryHeap = nullptr;
}

void ResetEntryStorage() {
  ReleaseEntryStorage();
  entryHeap = static_cast<EntryHeap*>(std::calloc(1, sizeof(EntryHeap)));
  std::memset(EntryTable, 0, sizeof(EntryTable));
}
