// Commands 133 and 134: number prefixes put on the selected folder's files
// (from the root with the index profile, on every folder and file) or taken
// off, after a question listing the renames; the renames journaled, then the
// order written as a quick save writes it.
#pragma once
#include <cstdint>

// On the user-interface thread: the plan, the question, the worker.
void NumberFiles(int32_t remove);
uint32_t NumberWorker(intptr_t remove);
