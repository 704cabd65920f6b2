/*
 * Asks for the folders a save works in and tests whether there is room. Both choosers reopen the
 * picker without a message until the pick is acceptable, and give up with 0 when the picker
 * returns no folder; result counts only when they return 1. CheckFreeSpace compares the location
 * with what the target's drive holds.
 */
#include "app/workers/destination.h"

#include "platform/fs.h"
#include "app/widgets.h"
#include "app/texts.h"

namespace {
constexpr int kTitleUnits = 512;

void FormatTitle(char16_t* title, const char16_t* format, const char16_t* noun) {
  FormatText(title, kTitleUnits, format, noun);
}

// The path without one trailing separator, so that a drive's root as the
// picker returns it names the same folder as the loaded root.
void WithoutTrailingSeparator(const char16_t* path, char16_t* out) {
  CopyText(out, kMaxPath, path);
  const int length = TextLength(out);
  // A path of one unit is kept, so "/" alone does not become empty.
  if (length > 1 && out[length - 1] == fileServices->Separator()) out[length - 1] = 0;
}
}  // namespace

int32_t ChooseTempLocation(const char16_t* rootPath, char16_t* result) {
  char16_t title[kTitleUnits];
  FormatTitle(title, UiText(kTextPickTempLocation), UiText(kTextPickTempLocationNoun));
  for (;;) {
    if (!BrowseForFolder(result, title)) return 0;
    if (!fileServices->SameDrive(rootPath, result)) return 1;
  }
}

int32_t ChooseCopyDestination(const char16_t* rootPath, char16_t* result) {
  char16_t title[kTitleUnits];
  FormatTitle(title, UiText(kTextPickCopyDestination), UiText(kTextPickCopyDestinationNoun));
  char16_t root[kMaxPath];
  char16_t chosen[kMaxPath];
  WithoutTrailingSeparator(rootPath, root);
  for (;;) {
    if (!BrowseForFolder(result, title)) return 0;
    WithoutTrailingSeparator(result, chosen);
    // Only the compared copies are shortened; result keeps the path as picked.
    if (CompareTextIgnoreCase(chosen, root) != 0) return 1;
  }
}

int32_t CheckFreeSpace(const char16_t* location, const char16_t* rootPath) {
  uint64_t targetAvailable = 0, targetTotal = 0, locationAvailable = 0, locationTotal = 0;
  // A query that fails refuses the save: nothing can be promised then.
  const bool known = fileServices->QueryFreeSpace(rootPath, &targetAvailable, &targetTotal) &&
                     fileServices->QueryFreeSpace(location, &locationAvailable, &locationTotal);
  // The need is the drive's used space, not the size of the loaded entries: 32 GB in total with 20
  // available asks for 12 at the location, and exactly 12 passes.
  const uint64_t used = targetTotal - targetAvailable;
  if (known && locationAvailable >= used) return 1;
  char16_t text[kMaxPath + 64];
  FormatText(text, kMaxPath + 64, UiText(kTextFailDiskNoSpace), location);
  ShowMessage(text, kBoxIconWarning);
  return 0;
}
