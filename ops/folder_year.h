// The year shown for a folder: that of its first direct-child audio file.
#pragma once
#include <cstdint>

// Looks the year up the first time it is asked for, once per load.
void LoadFolderYear(int32_t folder);
// The same for every child folder of folder.
void LoadChildFolderYears(int32_t folder);
