/*
 * Loads an ID3v2 tag into one heap block and gives access to the ID3v1 tag at the file's end. The
 * block belongs to the Id3Tag from ReadId3Tag until ReleaseId3Tag, and filled marks how much of it
 * is tag data. Both loading and the removal of unsynchronisation set that mark through
 * SetId3TagFilled, which keeps the AddressSanitizer poisoning in step.
 */
#include "tags/id3_frames.h"

#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QELVO_ID3_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QELVO_ID3_ASAN 1
#endif
#ifdef QELVO_ID3_ASAN
#include <sanitizer/asan_interface.h>
#endif

void SetId3TagFilled(Id3Tag* tag, uint32_t filled) {
  tag->filled = filled;
#ifdef QELVO_ID3_ASAN
  // The whole block is opened first, since an earlier call may have poisoned bytes that now count
  // as data.
  ASAN_UNPOISON_MEMORY_REGION(tag->bytes, tag->capacity);
  ASAN_POISON_MEMORY_REGION(tag->bytes + filled, tag->capacity - filled);
#endif
}

bool ReadId3Tag(FileHandle file, const uint8_t* header, uint32_t bodySize, Id3Tag* tag) {
  const uint32_t capacity = kId3HeaderSize + bodySize;
  tag->bytes = static_cast<uint8_t*>(std::malloc(capacity));
  tag->capacity = tag->bytes ? capacity : 0;
  tag->filled = 0;
  if (tag->bytes == nullptr) return false;
  std::memcpy(tag->bytes, header, kId3HeaderSize);
  uint32_t rest = 0;
  // A failed read still succeeds as a tag, holding the 10 header bytes alone.
  if (!fileServices->ReadFile(file, tag->bytes + kId3HeaderSize, bodySize, &rest)) rest = 0;
  SetId3TagFilled(tag, kId3HeaderSize + rest);
  return true;
}

void ReleaseId3Tag(Id3Tag* tag) {
#ifdef QELVO_ID3_ASAN
  if (tag->bytes) ASAN_UNPOISON_MEMORY_REGION(tag->bytes, tag->capacity);
#endif
  std::free(tag->bytes);
  *tag = Id3Tag{};
}

void RemoveUnsynchronisation(Id3Tag* tag) {
  if (tag->filled <= kId3HeaderSize) return;
  uint8_t* bytes = tag->bytes;
  uint32_t write = kId3HeaderSize;
  for (uint32_t read = kId3HeaderSize; read < tag->filled;) {
    const uint8_t byte = bytes[read++];
    bytes[write++] = byte;
    // The dropped zero is skipped without being examined again, so FF 00 00 becomes FF 00.
    if (byte == 0xFF && read < tag->filled && bytes[read] == 0x00) ++read;
  }
  SetId3TagFilled(tag, write);
}

bool ReadId3v1Tag(FileHandle file, uint8_t* tag) {
  if (!fileServices->SeekFile(file, -int64_t{kId3v1Size}, 1)) return false;
  uint32_t got = 0;
  if (!fileServices->ReadFile(file, tag, kId3v1Size, &got) || got != kId3v1Size) return false;
  return std::memcmp(tag, "TAG", 3) == 0;
}
