// A small file written or read whole: a playlist, an order file, a journal.
#pragma once
#include <cstdint>
#include <string>

#include "platform/fs.h"

// Writes bytes to path: a new file directly; an existing one is replaced
// whole through a new file beside it (path + ".qelvo-new"), so a failure
// part-way leaves the old one as it was. 0 with the failure when it could
// not be written; a file another program made there meanwhile is never taken.
int32_t WriteWholeFile(const char16_t* path, const std::string& bytes, FsFailure* failure);

// Reads the whole file at path into bytes. 0 when it cannot be opened or
// read, or holds more than most bytes.
int32_t ReadWholeFile(const char16_t* path, size_t most, std::string* bytes);
