#include "ops/scan.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/mac_leftovers.h"
#include "ops/system_folders.h"
#include "platform/fs.h"

namespace {
// Set when a record could not be allocated: the scan stops adding.
int32_t scanOutOfMemory = 0;
// The table's slots the scan may fill: below it, the rest are kept for the
// entries after a folder read again.
int32_t scanLimit = kMaxEntries;

// The path of the item being scanned: one buffer for the whole scan, grown by
// a name going down and cut back going up, so a deep tree costs no path
// buffer a level.
char16_t scanPath[kMaxPath];
int32_t scanPathLength = 0;
char16_t scanPattern[kMaxPath];  // only until the listing has begun

ScanLeftOut leftOut;

int IsNamed(const char16_t* name, const char16_t* expected) {
  return CompareText(name, expected) == 0;
}

// A folder that is never taken into the table, at any depth. Returns 1 when
// the name is one of them; only one directly in the target's root is noted
// for removal.
int LeaveOutSystemFolder(int32_t parentIndex, const char16_t* name) {
  for (int32_t which = 0; which < kSystemFolderCount; ++which) {
    if (!IsNamed(name, SystemFolderName(which))) continue;
    if (parentIndex == 0) *SystemFolderFlag(which) = 1;
    return 1;
  }
  return 0;
}

// scanPath becomes the path of name inside it (the name alone for the root).
// 0 when that does not fit; scanPath is then unchanged.
int EnterName(const char16_t* name) {
  const int32_t nameLength = TextLength(name);
  const int32_t joint = scanPathLength > 0 ? 1 : 0;
  if (scanPathLength + joint + nameLength >= kMaxPath) return 0;
  if (joint) scanPath[scanPathLength] = fileServices->Separator();
  CopyText(scanPath + scanPathLength + joint, nameLength + 1, name);
  scanPathLength += joint + nameLength;
  return 1;
}

void LeaveTo(int32_t length) {
  scanPathLength = length;
  scanPath[length] = 0;
}

// Counts what could not be loaded; the first is kept with its reason: the
// path in scanPath, and name inside it unless name is null (cut to fit).
void NoteLeftOut(const char16_t* name, const FsFailure& why) {
  if (leftOut.count++ > 0) return;
  CopyText(leftOut.firstPath, kMaxPath, scanPath);
  const int32_t length = TextLength(leftOut.firstPath);
  if (name != nullptr && length + 1 < kMaxPath) {
    leftOut.firstPath[length] = fileServices->Separator();
    CopyText(leftOut.firstPath + length + 1, kMaxPath - length - 1, name);
  }
  leftOut.firstFailure = why;
}

void NoteTooLong(const char16_t* name) { NoteLeftOut(name, FsFailure{FsError::PathTooLong, {}}); }

// A listing of the folder in scanPath that could not be begun. An empty
// folder listed without "." and ".." (a drive's root, some mounts) reads as
// not found and is no failure; a target that is no folder loads as one
// without children, as it always has.
void NoteUnlisted(int32_t index) {
  FsFailure failure;
  fileServices->LastFailure(&failure);
  const uint32_t attributes = fileServices->GetAttributes(scanPath);
  const bool exists = attributes != kInvalidFileAttributes;
  const bool folder = exists && (attributes & kFileAttributeDirectory) != 0;
  if (folder && failure.reason == FsError::NotFound) return;
  if (index == 0 && exists && !folder) return;
  NoteLeftOut(nullptr, failure);
}

void ScanTree(int32_t parentIndex, uint32_t attributes, const char16_t* name, const Progress& progress);

// Every entry of the folder in scanPath under index, in the order listed. A
// listing that cannot be begun or read to its end is noted.
void ScanChildren(int32_t index, const Progress& progress) {
  // On the heap: the recursion keeps one listing open a level.
  auto found = std::make_unique<FindData>();
  FindHandle search = fileServices->FindFirst(scanPattern, found.get());
  if (search == nullptr) {
    NoteUnlisted(index);
    return;
  }
  for (;;) {
    ScanTree(index, found->attributes, found->name, progress);
    if (fileServices->FindNext(search, found.get())) continue;
    FsFailure failure;
    fileServices->LastFailure(&failure);
    if (failure.reason != FsError::None) NoteLeftOut(nullptr, failure);
    break;
  }
  fileServices->FindClose(search);
}

void ScanFolder(int32_t parentIndex, const char16_t* name, const Progress& progress) {
  if (LeaveOutSystemFolder(parentIndex, name)) return;
  const int32_t isMacRootFolder =
      parentIndex == 0 && IsMacRootFolderName(name) && fileServices->IsDriveRoot(scanPath);
  const int32_t parentLength = scanPathLength;
  // A path or pattern that does not fit is left out, never cut short.
  if (!EnterName(name)) {
    NoteTooLong(name);
    return;
  }
  if (!MakeSearchPattern(scanPattern, kMaxPath, scanPath)) {
    LeaveTo(parentLength);
    NoteTooLong(name);
    return;
  }
  const int32_t index = AddEntry(name, parentIndex, 1);
  if (index < 0) {
    scanOutOfMemory = 1;
    LeaveTo(parentLength);
    return;
  }
  if (isMacRootFolder) EntryTable[index]->macLeftover = kMacRootFolder;
  ScanChildren(index, progress);
  LeaveTo(parentLength);
  StepDone(progress);
}

void ScanFile(int32_t parentIndex, const char16_t* name, const Progress& progress) {
  const int32_t parentLength = scanPathLength;
  if (!EnterName(name)) {
    NoteTooLong(name);
    return;
  }
  const int32_t index = AddEntry(name, parentIndex, 0);
  if (index < 0) {
    scanOutOfMemory = 1;
    LeaveTo(parentLength);
    return;
  }
  // Looks into a file only when its name is one a Mac gives its own files.
  if (name[0] == u'.' && !InsideMacLeftover(parentIndex))
    EntryTable[index]->macLeftover = MacLeftoverFileKind(name, scanPath);
  LeaveTo(parentLength);
  StepDone(progress);
}

void ScanTree(int32_t parentIndex, uint32_t attributes, const char16_t* name, const Progress& progress) {
  if (AbortAsked(progress)) return;
  BeforeStep(progress);
  if (entryCount >= scanLimit || scanOutOfMemory) return;
  // Some mounts list the two without the folder bit: never entries either way.
  if (IsNamed(name, u".") || IsNamed(name, u"..")) return;
  if (attributes & kFileAttributeDirectory) {
    ScanFolder(parentIndex, name, progress);
  } else {
    ScanFile(parentIndex, name, progress);
  }
}
}  // namespace

namespace {
void BeginScan(int32_t limit) {
  scanOutOfMemory = 0;
  scanLimit = limit;
  leftOut.count = 0;
  leftOut.firstPath[0] = 0;
  leftOut.firstFailure = FsFailure{FsError::None, {}};
  LeaveTo(0);
}

// The entries that were after the folder read again follow its new
// descendants: links into them move by the change in the folder's size.
void PutBack(const std::vector<Entry*>& tail, int32_t oldEnd) {
  const int32_t shift = entryCount - oldEnd;
  for (Entry* entry : tail) {
    if (entry->parent >= oldEnd) entry->parent += shift;
    EntryTable[entryCount++] = entry;
  }
}
}  // namespace

int32_t ScanTarget(const char16_t* normalised, const Progress& progress) {
  BeginScan(kMaxEntries);
  ScanTree(-1, kFileAttributeDirectory, normalised, progress);
  return scanOutOfMemory ? 0 : 1;
}

int32_t ScanFolderAgain(int32_t index, const char16_t* path, const Progress& progress) {
  const int32_t end = SubtreeEnd(index);
  const int32_t oldCount = entryCount;
  const std::vector<Entry*> descendants(EntryTable + index + 1, EntryTable + end);
  const std::vector<Entry*> tail(EntryTable + end, EntryTable + oldCount);
  BeginScan(kMaxEntries - static_cast<int32_t>(tail.size()));
  int32_t done = 0;
  if (EnterName(path) && MakeSearchPattern(scanPattern, kMaxPath, scanPath)) {
    entryCount = index + 1;
    ScanChildren(index, progress);
    done = !scanOutOfMemory && entryCount < scanLimit && leftOut.count == 0 && !AbortAsked(progress) &&
           ReserveEntries(entryCount + static_cast<int32_t>(tail.size()));
  }
  scanLimit = kMaxEntries;
  LeaveTo(0);
  if (!done) {  // the table as it was: its records are all still there
    for (std::size_t k = 0; k < descendants.size(); ++k) EntryTable[index + 1 + k] = descendants[k];
    for (std::size_t k = 0; k < tail.size(); ++k) EntryTable[end + k] = tail[k];
    entryCount = oldCount;
    return 0;
  }
  PutBack(tail, end);
  for (int32_t j = entryCount; j < oldCount; ++j) EntryTable[j] = nullptr;
  return 1;
}

const ScanLeftOut& LastScanLeftOut() { return leftOut; }

void NormaliseTargetPath(const char16_t* given, char16_t* normalised) {
  CopyText(normalised, kMaxPath, given);
  const int length = TextLength(normalised);
  if (length > 0 && normalised[length - 1] == fileServices->Separator()) normalised[length - 1] = 0;
}

int32_t TargetFitsRoot(const char16_t* normalised) { return TextLength(normalised) < kMaxName; }
