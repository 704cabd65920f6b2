// Built and run by scripts/fuzz.sh.
//
// The fuzz input is the whole content of the MP3 file "f.mp3", read for its
// year and then for its track number; then the same bytes as a file of each
// other format (read through TagLib by the audio readers' entry points). The
// file services are an in-memory double, so nothing touches the disk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "model/entry_table.h"
#include "platform/fs.h"
#include "tags/audio_tags.h"
#include "tags/track_tag.h"
#include "tags/year_tag.h"

namespace {

struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t position;
  int openCount;
};

MemoryFile memoryFile;

FileHandle MemoryOpenRead(const char16_t*) {
  ++memoryFile.openCount;
  memoryFile.position = 0;
  return &memoryFile;
}

int MemoryReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
  *got = 0;
  if (file != &memoryFile || memoryFile.openCount != 1) __builtin_trap();
  const size_t left = memoryFile.position < memoryFile.size ? memoryFile.size - memoryFile.position : 0;
  const size_t count = size < left ? size : left;
  if (count) std::memcpy(buffer, memoryFile.data + memoryFile.position, count);
  memoryFile.position += count;
  *got = static_cast<uint32_t>(count);
  return 1;
}

int MemorySeekFile(FileHandle file, int64_t offset, int fromEnd) {
  if (file != &memoryFile || memoryFile.openCount != 1) __builtin_trap();
  const int64_t target = (fromEnd ? static_cast<int64_t>(memoryFile.size) : 0) + offset;
  if (target < 0) return 0;
  memoryFile.position = static_cast<size_t>(target);
  return 1;
}

void MemoryCloseFile(FileHandle file) {
  if (file != &memoryFile || memoryFile.openCount != 1) __builtin_trap();
  --memoryFile.openCount;
}

int MemoryReadEntryInfo(const char16_t*, EntryInfo* info) {
  *info = EntryInfo{};
  info->size = memoryFile.size;
  return 1;
}

// The platform's services with file reading replaced: the readers call
// nothing else that touches the disk.
FileServices memoryServices;

int32_t fileIndex = -1;
// One file entry per format read through TagLib.
constexpr const char16_t* kOtherFormats[] = {u"f.m4a", u"f.aac", u"f.wma", u"f.flac", u"f.ogg", u"f.opus", u"f.wav"};
int32_t otherIndex[std::size(kOtherFormats)];

void CheckNumber(const TrackNumber& number) {
  if (number.track < 0 || number.disc < 0 || number.track > 999999 || number.disc > 999999) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memoryServices = platformFileServices;
  memoryServices.OpenRead = MemoryOpenRead;
  memoryServices.ReadFile = MemoryReadFile;
  memoryServices.SeekFile = MemorySeekFile;
  memoryServices.CloseFile = MemoryCloseFile;
  memoryServices.ReadEntryInfo = MemoryReadEntryInfo;
  fileServices = &memoryServices;
  ResetEntryStorage();
  entryCount = 0;
  AddEntry(u"/fuzz", -1, 1);
  fileIndex = AddEntry(u"f.mp3", 0, 0);
  for (size_t i = 0; i < std::size(kOtherFormats); ++i) otherIndex[i] = AddEntry(kOtherFormats[i], 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A claimed tag size keeps at most its low 22 bits (total under 4 MiB): the
  // path for a tag longer than the file is the same, and a 256 MiB buffer per
  // run would make the sanitizers' allocator the bottleneck.
  std::vector<uint8_t> file(data, data + size);
  if (size > 6 && std::memcmp(data, "ID3", 3) == 0) file[6] &= 0x01;
  memoryFile = MemoryFile{file.data(), file.size(), 0, 0};
  char16_t* year = EntryTable[fileIndex]->year;
  std::memcpy(year, u"zz  ", sizeof(char16_t) * 5);
  ReadYearTag(fileIndex);
  if (memoryFile.openCount != 0) __builtin_trap();  // the file was not closed
  bool terminated = false;
  for (int k = 0; k < 5; ++k) terminated = terminated || year[k] == 0;
  if (!terminated) __builtin_trap();

  memoryFile = MemoryFile{file.data(), file.size(), 0, 0};
  const TrackNumber number = ReadTrackTag(fileIndex);
  if (memoryFile.openCount != 0) __builtin_trap();
  CheckNumber(number);

  for (int32_t index : otherIndex) {
    char16_t* otherYear = EntryTable[index]->year;
    std::memcpy(otherYear, u"zz  ", sizeof(char16_t) * 5);
    memoryFile = MemoryFile{file.data(), file.size(), 0, 0};
    ReadAudioYear(index);
    if (memoryFile.openCount != 0) __builtin_trap();
    bool ended = false;
    for (int k = 0; k < 5; ++k) ended = ended || otherYear[k] == 0;
    if (!ended) __builtin_trap();
    memoryFile = MemoryFile{file.data(), file.size(), 0, 0};
    CheckNumber(ReadAudioTrack(index));
    if (memoryFile.openCount != 0) __builtin_trap();
  }
  return 0;
}
