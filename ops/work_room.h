// The room a quick save's work folders take on the drive.
#pragma once
#include <cstdint>

// The bytes the work folders of a save of root's subtree need: for each
// folder of the subtree (root's own copy is the work folder itself) the
// directory entries of what it holds, rounded up to whole clusters, and one
// cluster to spare. The entries are counted as FAT or exFAT store a long
// name, whichever takes more.
uint64_t WorkFolderRoom(int32_t root, uint32_t clusterSize);
