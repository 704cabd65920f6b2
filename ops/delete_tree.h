// The recursive delete.
#pragma once
#include <cstdint>

// Deletes parentPath/name, a file or a whole folder, depth first. 1 on
// success or when nothing is there, 0 at the first failure (what went
// before stays deleted). A link goes itself and is never followed.
int32_t DeleteTree(const char16_t* parentPath, const char16_t* name);
