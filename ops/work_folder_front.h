// Once a folder's entries are out in its work folder, the work folder is
// the last entry the folder keeps: every slot the entries held is a hole in
// front of it, and a refill would have to pad them all (a FAT12/16 root
// then has no room for the entries). Renamed to a longer name and back, it
// takes the first free slots instead, and the entries follow it.
#pragma once
#include <cstdint>

// Moves the work folder at workPath, a child of folder, to the first free
// slots of folder, where the drive's listing shows the order it keeps.
// Returns 1 when the work folder is at workPath again (moved or not); 0
// when it stays under kFrontWorkFolderName, whose path is then in workPath.
int32_t BringWorkFolderForward(const char16_t* folder, char16_t* workPath);

// A work folder of either name.
int32_t IsWorkFolderName(const char16_t* name);
