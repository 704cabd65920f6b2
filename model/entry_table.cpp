#include "model/entry_table.h"

#include <cstdlib>
#include <cstring>

#include "platform/fs.h"

Entry** EntryTable = nullptr;
int32_t entryCount = 0;
int32_t entryCapacity = 0;
EntryHeap* entryHeap = nullptr;

namespace {
// A record and its name are stored together, the name right after the
// record, in chunks of this many bytes (a longer name gets a chunk of its own).
constexpr size_t kChunkBytes = 256 * 1024;
constexpr int32_t kFirstCapacity = 4096;
constexpr int kMostGrowths = 32;  // doubling from kFirstCapacity reaches kMaxEntries well within

// A chunk's header; its data follow it, from ChunkData on.
struct alignas(Entry) EntryChunk {
  EntryChunk* next;
  size_t size;  // bytes of data
  size_t used;
};

constexpr size_t ChunkHeader() { return sizeof(EntryChunk); }
unsigned char* ChunkData(EntryChunk* chunk) { return reinterpret_cast<unsigned char*>(chunk) + ChunkHeader(); }

size_t RoundUp(size_t bytes) { return (bytes + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry); }

// Earlier slot arrays of this load stay valid until the next reset, so that a
// reader holding the old table never reads freed memory.
Entry** retiredTables[kMostGrowths];
int retiredCount = 0;
}  // namespace

struct EntryHeap {
  EntryChunk* chunks;  // in use, newest first
  EntryChunk* spare;   // kept from the previous load, reused before new ones
};

namespace {
// Every load touches megabytes; reusing the previous load's chunks spares
// the system's fresh-page faults on each reload.
EntryChunk* TakeChunk(size_t bytes) {
  EntryChunk* chunk = nullptr;
  if (bytes <= kChunkBytes && entryHeap->spare != nullptr) {
    chunk = entryHeap->spare;
    entryHeap->spare = chunk->next;
  } else {
    const size_t size = bytes <= kChunkBytes ? kChunkBytes : RoundUp(bytes);
    chunk = static_cast<EntryChunk*>(std::malloc(ChunkHeader() + size));
    if (chunk == nullptr) return nullptr;
    chunk->size = size;
  }
  chunk->used = 0;
  chunk->next = entryHeap->chunks;
  entryHeap->chunks = chunk;
  return chunk;
}

int32_t HaveHeap() {
  if (entryHeap == nullptr) entryHeap = static_cast<EntryHeap*>(std::calloc(1, sizeof(EntryHeap)));
  return entryHeap != nullptr;
}

// A zeroed record followed by room for nameUnits units.
Entry* AllocateRecord(size_t nameUnits) {
  if (!HaveHeap()) return nullptr;
  const size_t bytes = RoundUp(sizeof(Entry) + sizeof(char16_t) * nameUnits);
  EntryChunk* chunk = entryHeap->chunks;
  if (chunk == nullptr || chunk->size - chunk->used < bytes) chunk = TakeChunk(bytes);
  if (chunk == nullptr) return nullptr;
  Entry* record = reinterpret_cast<Entry*>(ChunkData(chunk) + chunk->used);
  chunk->used += bytes;
  std::memset(record, 0, sizeof(Entry));
  return record;
}

// Twice the slots (the first time kFirstCapacity); 0 when no more can be had.
int32_t GrowTable() {
  if (entryCapacity >= kMaxEntries || retiredCount == kMostGrowths) return 0;
  const int32_t capacity = entryCapacity == 0 ? kFirstCapacity : entryCapacity * 2;
  Entry** table = static_cast<Entry**>(std::calloc(static_cast<size_t>(capacity), sizeof(Entry*)));
  if (table == nullptr) return 0;
  if (EntryTable != nullptr) {
    std::memcpy(table, EntryTable, sizeof(Entry*) * static_cast<size_t>(entryCapacity));
    retiredTables[retiredCount++] = EntryTable;
  }
  EntryTable = table;
  entryCapacity = capacity;
  return 1;
}

int32_t HaveRoomForOneMore() { return entryCount < entryCapacity || GrowTable(); }
}  // namespace

int32_t ReserveEntries(int32_t count) {
  while (entryCapacity < count)
    if (!GrowTable()) return 0;
  return 1;
}

int32_t AddEntry(const char16_t* name, int32_t parent, int32_t isFolder) {
  if (!HaveRoomForOneMore()) return -1;
  const int32_t length = TextLength(name);
  Entry* record = AllocateRecord(static_cast<size_t>(length) + 1);
  if (record == nullptr) return -1;
  char16_t* stored = reinterpret_cast<char16_t*>(record + 1);
  std::memcpy(stored, name, sizeof(char16_t) * (static_cast<size_t>(length) + 1));
  record->name = stored;
  record->parent = parent;
  record->isFolder = isFolder;
  const int32_t index = entryCount;
  EntryTable[index] = record;
  entryCount = index + 1;
  return index;
}

int32_t RenameEntry(int32_t index, const char16_t* name) {
  const int32_t length = TextLength(name);
  Entry* record = AllocateRecord(static_cast<size_t>(length) + 1);
  if (record == nullptr) return 0;
  char16_t* stored = reinterpret_cast<char16_t*>(record + 1);
  std::memcpy(stored, name, sizeof(char16_t) * (static_cast<size_t>(length) + 1));
  *record = *EntryTable[index];
  record->name = stored;
  EntryTable[index] = record;  // the old record stays in the store until the next load
  return 1;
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
  // Ancestors' names joined with the separator, the root's name first:
  // measured going up, then written from the end.
  int32_t length = -1;
  for (int32_t i = index; i >= 0; i = EntryTable[i]->parent) {
    length += TextLength(EntryTable[i]->name) + 1;
    if (length >= kMaxPath) {
      out[0] = 0;
      return 0;
    }
  }
  const char16_t separator = fileServices->Separator();
  int32_t at = length;
  out[at] = 0;
  for (int32_t i = index; i >= 0; i = EntryTable[i]->parent) {
    const int32_t nameLength = TextLength(EntryTable[i]->name);
    at -= nameLength;
    std::memcpy(out + at, EntryTable[i]->name, sizeof(char16_t) * nameLength);
    if (EntryTable[i]->parent >= 0) out[--at] = separator;
  }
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
  // The old heap's records are gone from here on; their memory serves the new
  // heap, and a chunk made for one long name is given back.
  if (!HaveHeap()) return;
  EntryChunk* chunk = entryHeap->chunks;
  while (chunk != nullptr) {
    EntryChunk* next = chunk->next;
    if (chunk->size == kChunkBytes) {
      chunk->next = entryHeap->spare;
      entryHeap->spare = chunk;
    } else {
      std::free(chunk);
    }
    chunk = next;
  }
  entryHeap->chunks = nullptr;
  for (int i = 0; i < retiredCount; ++i) std::free(retiredTables[i]);
  retiredCount = 0;
  if (EntryTable != nullptr) std::memset(EntryTable, 0, sizeof(Entry*) * static_cast<size_t>(entryCapacity));
}

int64_t EntryStorageBytes() {
  int64_t bytes = static_cast<int64_t>(sizeof(Entry*)) * entryCapacity;
  int32_t capacity = entryCapacity;
  for (int i = retiredCount - 1; i >= 0; --i) bytes += static_cast<int64_t>(sizeof(Entry*)) * (capacity /= 2);
  if (entryHeap != nullptr)
    for (EntryChunk* chunk = entryHeap->chunks; chunk != nullptr; chunk = chunk->next)
      bytes += static_cast<int64_t>(ChunkHeader() + chunk->size);
  return bytes;
}
