#include "ops/scan.h"

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/mac_leftovers.h"
#include "ops/system_folders.h"
#include "platform/fs.h"

namespace {
// Set when a record could not be allocated: the scan stops adding.
int32_t scanOutOfMemory = 0;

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

// The full path of an item: the name alone for the root, else parent path,
// separator, name. 0 when it does not fit.
int FullPathOf(char16_t* out, const char16_t* name, const char16_t* parentPath) {
  if (parentPath[0] == 0) return CopyText(out, kMaxPath, name);
  return JoinPath(out, kMaxPath, parentPath, name);
}

void ScanFolder(int32_t parentIndex, const char16_t* name, const char16_t* parentPath,
                const Progress& progress) {
  if (LeaveOutSystemFolder(parentIndex, name)) return;
  // A path or pattern that does not fit is left out, never cut short.
  char16_t fullPath[kMaxPath];
  char16_t pattern[kMaxPath];
  if (!FullPathOf(fullPath, name, parentPath)) return;
  if (!MakeSearchPattern(pattern, kMaxPath, fullPath)) return;
  const int32_t index = AddEntry(name, parentIndex, 1);
  if (index < 0) {
    scanOutOfMemory = 1;
    return;
  }
  if (parentIndex == 0 && IsMacRootFolderName(name) && fileServices->IsDriveRoot(parentPath))
    EntryTable[index]->macLeftover = kMacRootFolder;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search != nullptr) {
    do {
      ScanTree(index, found.attributes, found.name, fullPath, progress);
    } while (fileServices->FindNext(search, &found));
    fileServices->FindClose(search);
  }
  StepDone(progress);
}

// Whether the full path of an item fits a path buffer, without building it.
int FullPathFits(const char16_t* name, const char16_t* parentPath) {
  const int parentLength = TextLength(parentPath);
  const int length = TextLength(name) + (parentLength > 0 ? parentLength + 1 : 0);
  return length < kMaxPath;
}

// Looks into a file only when its name is one a Mac gives its own files.
void NoteMacLeftoverFile(int32_t index, const char16_t* name, const char16_t* parentPath) {
  if (name[0] != u'.') return;
  char16_t fullPath[kMaxPath];
  if (InsideMacLeftover(EntryTable[index]->parent) || !FullPathOf(fullPath, name, parentPath)) return;
  EntryTable[index]->macLeftover = MacLeftoverFileKind(name, fullPath);
}

void ScanFile(int32_t parentIndex, const char16_t* name, const char16_t* parentPath,
              const Progress& progress) {
  if (!FullPathFits(name, parentPath)) return;
  const int32_t index = AddEntry(name, parentIndex, 0);
  if (index < 0) {
    scanOutOfMemory = 1;
    return;
  }
  NoteMacLeftoverFile(index, name, parentPath);
  StepDone(progress);
}
}  // namespace

void ScanTree(int32_t parentIndex, uint32_t attributes, const char16_t* name,
              const char16_t* parentPath, const Progress& progress) {
  if (AbortAsked(progress)) return;
  BeforeStep(progress);
  if (entryCount >= kEntryTableSize || scanOutOfMemory) return;
  // Some mounts list the two without the folder bit: never entries either way.
  if (IsNamed(name, u".") || IsNamed(name, u"..")) return;
  if (attributes & kFileAttributeDirectory) {
    ScanFolder(parentIndex, name, parentPath, progress);
  } else {
    ScanFile(parentIndex, name, parentPath, progress);
  }
}

int32_t ScanTarget(const char16_t* normalised, const Progress& progress) {
  scanOutOfMemory = 0;
  ScanTree(-1, kFileAttributeDirectory, normalised, u"", progress);
  return scanOutOfMemory ? 0 : 1;
}

void NormaliseTargetPath(const char16_t* given, char16_t* normalised) {
  CopyText(normalised, kMaxPath, given);
  const int length = TextLength(normalised);
  if (length > 0 && normalised[length - 1] == fileServices->Separator()) normalised[length - 1] = 0;
}
