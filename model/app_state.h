// Application state shared by every part of the program.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/text.h"

extern char16_t targetPath[kMaxPath];
extern int32_t selectedFolder;
extern std::atomic<int32_t> busy;
extern std::atomic<int32_t> abortRequested;
extern int32_t hasRecycler;
extern int32_t hasRecycled;
extern int32_t hasSystemVolumeInformation;
extern int32_t fullSaveAllowed;
// 1 when the loaded drive keeps the order entries are written in but the
// order shown is its driver's listing, not the disk's (the disk could not be read).
extern int32_t shownInDriverOrder;
// 1 while the order writer runs: closing the window then waits for it.
extern std::atomic<int32_t> saveRunning;

// Back to the state of a freshly started process (the table emptied too).
void ResetApplicationState();
