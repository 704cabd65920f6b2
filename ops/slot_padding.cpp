#include "ops/slot_padding.h"

#include <string>

#include "model/paths.h"
#include "ops/directory_slots.h"
#include "platform/fs.h"

namespace {
// Holes of more slots than this are left to the read-back: a listing that
// never shows the newest placeholder last would otherwise fill the folder.
constexpr int32_t kMostPlaceholders = 1024;

// "QLVP0001": an upper-case 8.3 name, one slot on FAT (and the three that
// every exFAT entry takes).
void PlaceholderName(int32_t number, char16_t* name) {
  const char16_t prefix[] = u"QLVP";
  for (int i = 0; i < 4; ++i) name[i] = prefix[i];
  for (int i = 7, rest = number; i >= 4; --i, rest /= 10) name[i] = static_cast<char16_t>(u'0' + rest % 10);
  name[8] = 0;
}

// Whether name is the last entry the folder lists.
bool ListsLast(const char16_t* folder, const char16_t* name) {
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return false;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search == nullptr) return false;
  bool last = false;
  do {
    last = CompareTextIgnoreCase(found.name, name) == 0;
  } while (fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return last;
}

int32_t PlaceholderPath(const SlotPadding& padding, int32_t number, char16_t* path) {
  char16_t name[16];
  PlaceholderName(number, name);
  return JoinPath(path, kMaxPath, padding.folder.c_str(), name);
}

bool Avoided(const char16_t* name, const std::vector<const char16_t*>& avoid) {
  for (const char16_t* taken : avoid)
    if (CompareTextIgnoreCase(taken, name) == 0) return true;
  return false;
}

// Case ignored: a driver may list short names in lower case.
bool IsPlaceholderName(const char16_t* name) {
  if (TextLength(name) != 8) return false;
  const char16_t prefix[5] = {name[0], name[1], name[2], name[3], 0};
  if (CompareTextIgnoreCase(prefix, u"QLVP") != 0) return false;
  for (int i = 4; i < 8; ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return true;
}

int32_t ListedEntries(const char16_t* folder) {
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return 0;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search == nullptr) return 0;
  int32_t count = 0;
  do {
    if (!TextEqual(found.name, u".") && !TextEqual(found.name, u"..")) ++count;
  } while (fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return count;
}

// The placeholders folder has room for beside the entries to come, in a
// folder whose size is bounded: padding must never leave them no room.
int32_t PlaceholderAllowance(const char16_t* folder, const std::vector<const char16_t*>& toCome) {
  DirectoryGeometry geometry{};
  if (!fileServices->DescribeDirectory(folder, &geometry) || geometry.slotLimit == 0) return kMostPlaceholders;
  const std::vector<const char16_t*> none;
  int64_t room = static_cast<int64_t>(geometry.slotLimit) - ListedSlotsBesides(folder, none, geometry);
  uint32_t largest = 1;
  for (const char16_t* name : toCome) {
    const uint32_t slots = NameSlots(name, geometry);
    room -= slots;
    if (slots > largest) largest = slots;
  }
  // An entry too large for what is left of a free run before an entry the
  // folder keeps goes past it, and the rest of that run stays free.
  room -= static_cast<int64_t>(ListedEntries(folder) + 1) * (largest - 1);
  char16_t placeholder[16];
  PlaceholderName(1, placeholder);
  const int64_t allowance = room / NameSlots(placeholder, geometry);
  if (allowance <= 0) return 0;
  return allowance < kMostPlaceholders ? static_cast<int32_t>(allowance) : kMostPlaceholders;
}

bool IsEmptyFile(const char16_t* path) {
  FileHandle file = fileServices->OpenRead(path);
  if (file == nullptr) return false;
  char byte;
  uint32_t got = 1;
  const bool empty = fileServices->ReadFile(file, &byte, 1, &got) && got == 0;
  fileServices->CloseFile(file);
  return empty;
}
}  // namespace

int32_t PadFolder(const char16_t* folder, const std::vector<const char16_t*>& avoid, SlotPadding* padding) {
  padding->folder = folder;
  padding->placeholders.clear();
  if (!fileServices->ListsWriteOrder(folder)) return 1;
  const int32_t allowance = PlaceholderAllowance(folder, avoid);
  for (int32_t number = 1; number <= kMostPlaceholders; ++number) {
    // Out of room for more: the order is left to the read-back.
    if (static_cast<int32_t>(padding->placeholders.size()) >= allowance) return 1;
    char16_t name[16];
    PlaceholderName(number, name);
    if (Avoided(name, avoid)) continue;
    char16_t path[kMaxPath];
    if (!PlaceholderPath(*padding, number, path)) return 0;
    if (!fileServices->CreateEmptyFile(path)) {
      FsFailure failure;
      fileServices->LastFailure(&failure);
      if (failure.reason == FsError::Exists) continue;  // someone's own file of that name
      return 0;
    }
    padding->placeholders.push_back(number);
    if (ListsLast(folder, name)) {
      // Every hole in front is taken: the entries to come follow this one's place.
      if (!fileServices->DeleteOneFile(path)) return 0;
      padding->placeholders.pop_back();
      return 1;
    }
  }
  return 0;
}

int32_t RemovePadding(const SlotPadding& padding) {
  int32_t all = 1;
  for (int32_t number : padding.placeholders) {
    char16_t path[kMaxPath];
    if (!PlaceholderPath(padding, number, path) || !fileServices->DeleteOneFile(path)) all = 0;
  }
  return all;
}

void RemoveLeftPlaceholders(const char16_t* folder, const std::vector<const char16_t*>& keep) {
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return;
  std::vector<std::u16string> found;
  FindData data;
  FindHandle search = fileServices->FindFirst(pattern, &data);
  if (search == nullptr) return;
  do {
    if (!(data.attributes & kFileAttributeDirectory) && IsPlaceholderName(data.name) && !Avoided(data.name, keep))
      found.emplace_back(data.name);
  } while (fileServices->FindNext(search, &data));
  fileServices->FindClose(search);
  for (const std::u16string& name : found) {
    char16_t path[kMaxPath];
    if (JoinPath(path, kMaxPath, folder, name.c_str()) && IsEmptyFile(path)) fileServices->DeleteOneFile(path);
  }
}
