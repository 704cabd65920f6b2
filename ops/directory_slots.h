// The 32-byte slots an entry takes in a FAT or exFAT directory: FAT a short
// entry and one long-name slot per 13 UTF-16 units (none for an 8.3 name
// the driver stores alone), exFAT a file and a stream entry and one name
// entry per 15 units.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/fs.h"

// The slots name takes in a folder of this geometry.
uint32_t NameSlots(const char16_t* name, const DirectoryGeometry& geometry);

// The slots of folder's listed entries whose names are not in known.
int64_t ListedSlotsBesides(const char16_t* folder, const std::vector<const char16_t*>& known,
                           const DirectoryGeometry& geometry);
