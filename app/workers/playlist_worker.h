// Command 135's worker: the playlists of the play order written with the
// options in force.
#pragma once
#include <cstdint>

uint32_t PlaylistWorker(intptr_t parameter);
