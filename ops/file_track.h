// The track number shown for a file: the one its tags give.
#pragma once
#include <cstdint>

// The file's track number, 0 when its tags give none. Read the first time
// it is asked for, once per load.
int32_t LoadFileTrack(int32_t file);
// Whether the file's track has been read this load.
bool FileTrackKnown(int32_t file);
// Keeps track, read from the file's tags elsewhere, as LoadFileTrack does.
void KeepFileTrack(int32_t file, int32_t track);
