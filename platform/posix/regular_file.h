// Reading a small file of the program's own, found by a well-known path
// (the settings, the collator cache), safely whatever is there instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class RegularFileRead {
  Read,     // a regular file (a link to one is followed), read whole into bytes
  Missing,  // nothing is there
  Refused,  // something else is there (a FIFO, a device, a folder, a link
            // to one of them, a dangling link), it holds more than mostBytes,
            // or reading it failed: it was not read and bytes is empty
};

// Never waits: a FIFO or a device is not even opened (the open that checks
// again takes O_NONBLOCK | O_NOCTTY), and the size is known before a byte
// is read.
RegularFileRead ReadRegularFile(const std::string& path, size_t mostBytes, std::vector<uint8_t>* bytes);
