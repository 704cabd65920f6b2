/*
 * Keeps the loaded tree as an array of record pointers in pre-order, so that an entry and its
 * descendants fill one contiguous run of slots. Records live in chunks that never move, so
 * rearranging the tree only shuffles pointers and adjusts parent indexes. ResetEntryStorage
 * recycles the chunks for the next load, which ends the life of the Entry pointers handed out
 * before; entryCount is not touched there.
 */
#include "model/entry_table.h"

#include <cstdlib>
#include <cstring>

#include "platform/fs.h"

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
  EntryChunk* chunks;  // in use, newest first
  EntryChunk* spare;   // kept from the previous load, reused before new ones
};

namespace {
// Every load's table touches tens of megabytes; reusing the previous load's
// chunks spares the system's fresh-page faults on each reload.
EntryChunk* TakeChunk() {
  EntryChunk* chunk = entryHeap->spare;
  if (chunk != nullptr) {
    entryHeap->spare = chunk->next;
  } else {
    chunk = static_cast<EntryChunk*>(std::malloc(sizeof(EntryChunk)));
    if (chunk == nullptr) return nullptr;
  }
  // A spare chunk still carries the count from its last use.
  chunk->used = 0;
  chunk->next = entryHeap->chunks;
  entryHeap->chunks = chunk;
  return chunk;
}

Entry* AllocateRecord() {
  if (entryHeap == nullptr) {
    entryHeap = static_cast<EntryHeap*>(std::calloc(1, sizeof(EntryHeap)));
    if (entryHeap == nullptr) return nullptr;
  }
  EntryChunk* chunk = entryHeap->chunks;
  // Only the newest chunk can have room, as another is taken only once it is full.
  if (chunk == nullptr || chunk->used == kRecordsPerChunk) chunk = TakeChunk();
  if (chunk == nullptr) return nullptr;
  Entry* record = &chunk->records[chunk->used++];
  // Recycled chunks hold old records and malloc clears nothing, so the zeroing has to happen here.
  std::memset(record, 0, sizeof(Entry));
  return record;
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

// Descendants have a parent index of at least index, while the first entry after the block hangs
// on the same parent or one higher up. With parents -1, 0, 1, 0 in slots 0 to 3, SubtreeEnd(1)
// passes slot 2 and returns 3.
int32_t SubtreeEnd(int32_t index) {
  const int32_t parent = EntryTable[index]->parent;
  int32_t j = index + 1;
  while (j < entryCount && EntryTable[j]->parent > parent) ++j;
  return j;
}

int32_t BuildEntryPath(int32_t index, char16_t* out) {
  // Ancestors' names joined with the separator, the root's name first.
  int32_t chain[kMaxPath];  // every level adds at least one unit
  int32_t depth = 0;
  // Starts at -1 because n names need n - 1 separators: names of 2, 4 and 5 units give 13.
  int32_t length = -1;
  for (int32_t i = index; i >= 0; i = EntryTable[i]->parent) {
    length += TextLength(EntryTable[i]->name) + 1;
    if (depth == kMaxPath || length >= kMaxPath) {
      out[0] = 0;
      return 0;
    }
    chain[depth++] = i;
  }
  const char16_t separator = fileServices->Separator();
  int32_t at = 0;
  for (int32_t level = depth - 1; level >= 0; --level) {
    const char16_t* name = EntryTable[chain[level]]->name;
    const int32_t nameLength = TextLength(name);
    std::memcpy(out + at, name, sizeof(char16_t) * nameLength);
    at += nameLength;
    if (level > 0) out[at++] = separator;
  }
  out[at] = 0;
  return 1;
}

void RemoveBlock(int32_t index) {
  const int32_t end = SubtreeEnd(index);
  const int32_t removed = end - index;
  for (int32_t j = end; j < entryCount; ++j) {
    Entry* entry = EntryTable[j];
    // Parents before the block keep their slots, those after it slide down: removing slots 2 to 4
    // turns a parent of 5 into 2.
    if (entry->parent >= end) entry->parent -= removed;
    EntryTable[j - removed] = entry;
  }
  for (int32_t j = entryCount - removed; j < entryCount; ++j) EntryTable[j] = nullptr;
  entryCount -= removed;
}

void ResetEntryStorage() {
  // The old heap's records are gone from here on; their memory serves the new heap.
  if (entryHeap != nullptr) {
    EntryChunk* chunk = entryHeap->chunks;
    while (chunk != nullptr) {
      EntryChunk* next = chunk->next;
      chunk->next = entryHeap->spare;
      entryHeap->spare = chunk;
      chunk = next;
    }
    entryHeap->chunks = nullptr;
  } else {
    entryHeap = static_cast<EntryHeap*>(std::calloc(1, sizeof(EntryHeap)));
  }
  std::memset(EntryTable, 0, sizeof(EntryTable));
}
