// The recursive enumeration of the target into the entry table.
#pragma once
#include <cstdint>

#include "ops/progress.h"
#include "platform/fs.h"

// Scans the whole target from its root (the normalised path) into the table:
// every item and, for a folder, everything below it; one step per entry
// added; the scan stops adding once aborted, full or out of memory. Returns 0
// when a record could not be allocated.
int32_t ScanTarget(const char16_t* normalised, const Progress& progress);

// Reads the folder at index again from disk (path: its full path): its
// descendants in the table are replaced by what its listing shows now, and
// the entries after them follow, their links kept. Returns 1 when done; 0
// when it could not be read whole (aborted, out of slots or memory, a
// listing or path that failed: LastScanLeftOut names it), and then the
// table is as it was.
int32_t ScanFolderAgain(int32_t index, const char16_t* path, const Progress& progress);

// What the last scan could not load: an item whose path does not fit or
// reaches past the system's limit (a folder counts once, with everything in
// it), and a folder whose listing could not be begun or read to its end.
struct ScanLeftOut {
  int32_t count;
  char16_t firstPath[kMaxPath];  // the first one's path, cut to fit
  FsFailure firstFailure;        // and why
};
const ScanLeftOut& LastScanLeftOut();

// The target path without one trailing separator.
void NormaliseTargetPath(const char16_t* given, char16_t* normalised);
// 1 when the normalised target path fits the root's name (kMaxName units).
int32_t TargetFitsRoot(const char16_t* normalised);
