// What the Win32 file back end decides from names alone, open to its tests
// (Wine names every drive NTFS, so the FAT answers cannot be met there).
#pragma once

// 1 for the file systems that keep entries in the order they were written and
// list them in that order ("FAT", "FAT12", "FAT16", "FAT32", "exFAT"), else 0.
int KeepsWriteOrderByName(const char16_t* fileSystemName);
