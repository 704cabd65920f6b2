#include "ops/scan.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "model/paths.h"
#include "platform/fs.h"

namespace {
// Set when a record could not be allocated: the scan stops adding.
int32_t scanOutOfMemory = 0;

int IsNamed(const char16_t* name, const char16_t* expected) {
  return CompareText(name, expected) == 0;
}

// A folder met by the scan that is never taken into the table. Returns 1 and
// notes it when the name is one of them.
int NoteSystemFolder(const char16_t* name) {
  if (IsNamed(name, u"RECYCLER")) {
    hasRecycler = 1;
  } else if (IsNamed(name, u"Recycled")) {
    hasRecycled = 1;
  } else if (IsNamed(name, u"System Volume Information")) {
    hasSystemVolumeInformation = 1;
  } else {
    return 0;
  }
  return 1;
}

// The full path of an item: the name alone for the root, else parent path,
// separator, name. 0 when it does not fit.
int FullPathOf(char16_t* out, const char16_t* name, const char16_t* parentPath) {
  if (parentPath[0] == 0) return CopyText(out, kMaxPath, name);
  return JoinPath(out, kMaxPath, parentPath, name);
}

void ScanFolder(int32_t parentIndex, const char16_t* name, const char16_t* parentPath,
                const Progress& progress) {
  if (IsNamed(name, u".") || IsNamed(name, u"..")) return;
  if (NoteSystemFolder(name)) return;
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

void ScanFile(int32_t parentIndex, const char16_t* name, const char16_t* parentPath,
              const Progress& progress) {
  if (!FullPathFits(name, parentPath)) return;
  if (AddEntry(name, parentIndex, 0) < 0) {
    scanOutOfMemory = 1;
    return;
  }
  StepDone(progress);
}
}  // namespace

void ScanTree(int32_t parentIndex, uint32_t attributes, const char16_t* name,
              const char16_t* parentPath, const Progress& progress) {
  if (AbortAsked(progress)) return;
  BeforeStep(progress);
  if (entryCount >= kEntryTableSize || scanOutOfMemory) return;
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
