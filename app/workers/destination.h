// Where a save puts its work: the temporary location, the copy destination,
// and whether the chosen drive has room.
#pragma once
#include <cstdint>

int32_t ChooseTempLocation(const char16_t* rootPath, char16_t* result);
int32_t ChooseCopyDestination(const char16_t* rootPath, char16_t* result);
int32_t CheckFreeSpace(const char16_t* location, const char16_t* rootPath);
