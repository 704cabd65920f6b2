#include "ops/mac_leftovers.h"

#include <cstring>

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/delete_tree.h"

namespace {
// The first bytes each kind of file begins with: what tells a Mac's file
// from a user's file of the same name.
constexpr unsigned char kAppleDoubleMagic[] = {0x00, 0x05, 0x16, 0x07};
constexpr unsigned char kFinderStoreMagic[] = {0x00, 0x00, 0x00, 0x01, 'B', 'u', 'd', '1'};

const char16_t* const kMacRootFolders[] = {u".Trashes", u".fseventsd", u".Spotlight-V100",
                                           u".TemporaryItems"};

// The kind a file of this name would be, before its bytes are looked at.
int32_t KindByName(const char16_t* name) {
  // An empty name stops at the first test, so the second unit is read only when there is one.
  if (name[0] == u'.' && name[1] == u'_') return kAppleDoubleFile;
  if (TextEqual(name, u".DS_Store")) return kFinderStoreFile;
  return kNoMacLeftover;
}

// The length must not exceed the 8 bytes of head. A file shorter than the magic counts as no
// match, and so does one that cannot be opened or read; RemoveMacLeftover tells these apart
// through LastFailure.
int BeginsWith(const char16_t* path, const unsigned char* magic, uint32_t length) {
  FileHandle file = fileServices->OpenRead(path);
  if (file == nullptr) return 0;
  unsigned char head[8];
  uint32_t got = 0;
  const int read = fileServices->ReadFile(file, head, length, &got);
  fileServices->CloseFile(file);
  return read && got == length && std::memcmp(head, magic, length) == 0;
}

// A marked folder only has to be a folder still, while a file has its first bytes read again and
// must give the same kind as before.
int32_t StillWhatWasFound(const Entry* entry, const char16_t* path, uint32_t attributes) {
  const int32_t folder = (attributes & kFileAttributeDirectory) != 0;
  if (entry->macLeftover == kMacRootFolder) return folder;
  return !folder && MacLeftoverFileKind(entry->name, path) == entry->macLeftover;
}

// After a delete that stopped part-way: what of the block at index is gone
// from the disk leaves the table, a folder's contents before the folder.
void DropWhatIsGone(int32_t index) {
  // Going backwards keeps the lower indexes valid, since RemoveBlock shifts only the entries
  // behind the removed block.
  for (int32_t j = SubtreeEnd(index) - 1; j >= index; --j) {
    char16_t path[kMaxPath];
    if (!BuildEntryPath(j, path)) continue;
    if (fileServices->GetAttributes(path) != kInvalidFileAttributes) continue;
    FsFailure why;
    fileServices->LastFailure(&why);
    // Other failures do not prove that the entry is gone, so it stays in the table.
    if (why.reason == FsError::NotFound) RemoveBlock(j);
  }
}

// A size that cannot be read counts as 0, so the sum may come out low but is never held up.
uint64_t SizeOnDisk(int32_t index) {
  char16_t path[kMaxPath];
  EntryInfo info{};
  if (!BuildEntryPath(index, path) || !fileServices->ReadEntryInfo(path, &info)) return 0;
  return info.size;
}
}  // namespace

int32_t MacLeftoverFileKind(const char16_t* name, const char16_t* path) {
  // The name is tested first, so only files with a matching name are opened.
  switch (KindByName(name)) {
    case kAppleDoubleFile:
      return BeginsWith(path, kAppleDoubleMagic, sizeof kAppleDoubleMagic) ? kAppleDoubleFile : kNoMacLeftover;
    case kFinderStoreFile:
      return BeginsWith(path, kFinderStoreMagic, sizeof kFinderStoreMagic) ? kFinderStoreFile : kNoMacLeftover;
    default:
      return kNoMacLeftover;
  }
}

int32_t IsMacRootFolderName(const char16_t* name) {
  for (const char16_t* folder : kMacRootFolders)
    if (TextEqual(name, folder)) return 1;
  return 0;
}

int32_t InsideMacLeftover(int32_t index) {
  // The entry itself is tested as well as its ancestors; the root in slot 0 is not.
  for (int32_t i = index; i > 0; i = EntryTable[i]->parent)
    if (EntryTable[i]->macLeftover == kMacRootFolder) return 1;
  return 0;
}

int32_t CountMacLeftovers() {
  int32_t count = 0;
  for (int32_t i = 1; i < entryCount; ++i) count += EntryTable[i]->macLeftover != kNoMacLeftover;
  return count;
}

void SumMacLeftovers(MacLeftoverSummary* summary) {
  *summary = MacLeftoverSummary{0, 0, 0};
  for (int32_t i = 1; i < entryCount; ++i) {
    const Entry* entry = EntryTable[i];
    if (entry->macLeftover == kNoMacLeftover) continue;
    if (!entry->isFolder) {
      ++summary->files;
      summary->bytes += SizeOnDisk(i);
      continue;
    }
    ++summary->folders;
    const int32_t end = SubtreeEnd(i);
    // A folder contributes the sizes of the files at any depth below it, not a size of its own.
    for (int32_t j = i + 1; j < end; ++j)
      if (!EntryTable[j]->isFolder) summary->bytes += SizeOnDisk(j);
  }
}

namespace {
// The folder's year is looked up again when it is next shown: a leftover
// that goes, or turns out to be a real file, may change which file gives it.
void LookUpYearAgain(int32_t folder) {
  if (folder < 0) return;
  EntryTable[folder]->yearLoaded = 0;
  EntryTable[folder]->year[0] = 0;
}
}  // namespace

int32_t RemoveMacLeftover(int32_t index, FsFailure* failure) {
  failure->reason = FsError::None;
  failure->systemText[0] = 0;
  Entry* entry = EntryTable[index];
  LookUpYearAgain(entry->parent);
  char16_t path[kMaxPath];
  char16_t parentPath[kMaxPath];
  if (!BuildEntryPath(index, path) || !BuildEntryPath(entry->parent, parentPath)) {
    failure->reason = FsError::PathTooLong;
    return kLeftoverFailed;
  }
  const uint32_t attributes = fileServices->GetAttributes(path);
  if (attributes == kInvalidFileAttributes) {
    fileServices->LastFailure(failure);
    if (failure->reason != FsError::NotFound) return kLeftoverFailed;
    RemoveBlock(index);  // gone already
    return kLeftoverRemoved;
  }
  // Something else may have taken the name since the load: never delete that.
  if (!StillWhatWasFound(entry, path, attributes)) {
    fileServices->LastFailure(failure);
    if (failure->reason != FsError::None) return kLeftoverFailed;  // could not be read: not known to differ
    entry->macLeftover = kNoMacLeftover;
    return kLeftoverKept;
  }
  if (DeleteTree(parentPath, entry->name)) {
    RemoveBlock(index);
    return kLeftoverRemoved;
  }
  fileServices->LastFailure(failure);
  DropWhatIsGone(index);
  return kLeftoverFailed;
}
