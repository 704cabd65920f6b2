// Keeping a refilled folder's order: FAT and exFAT put a new entry in the
// first run of free slots big enough for it, so a folder that keeps free
// slots in front of its last entry (an entry deleted earlier, the work
// folder, entries left out of the table) would take a later, shorter name
// into a hole ahead of a longer one. Before such a folder is refilled, its
// free slots in front are taken by placeholder files of the smallest size
// an entry can have; the entries that follow then come after all of them,
// in the order they are made.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

struct SlotPadding {
  std::u16string folder;  // by its length: a save keeps one for each folder it refills
  std::vector<int32_t> placeholders;  // the numbers of the placeholders made
};

// Pads folder; only where the drive's listing shows the order it keeps (it
// tells when the holes are full). A placeholder never takes a name of
// avoid (compared without case, as FAT does), so that no entry brought
// back can replace one and be deleted with it. 0 when a placeholder could
// not be made or removed; what was made is listed in padding all the same.
int32_t PadFolder(const char16_t* folder, const std::vector<const char16_t*>& avoid, SlotPadding* padding);
// Deletes the placeholders. 0 when one could not be deleted.
int32_t RemovePadding(const SlotPadding& padding);
// After a run that was cut off: deletes the empty placeholders left in
// folder, except any named in keep (entries of the folder's own).
void RemoveLeftPlaceholders(const char16_t* folder, const std::vector<const char16_t*>& keep);
