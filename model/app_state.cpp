#include "model/app_state.h"

#include "model/entry_table.h"

char16_t targetPath[kMaxPath];
int32_t selectedFolder = -1;
std::atomic<int32_t> busy{0};
std::atomic<int32_t> abortRequested{0};
int32_t hasRecycler = 0;
int32_t hasRecycled = 0;
int32_t hasSystemVolumeInformation = 0;
int32_t fullSaveAllowed = 0;
int32_t shownInDriverOrder = 0;
std::atomic<int32_t> saveRunning{0};

void ResetApplicationState() {
  targetPath[0] = 0;
  selectedFolder = -1;
  busy = 0;
  abortRequested = 0;
  hasRecycler = hasRecycled = hasSystemVolumeInformation = 0;
  fullSaveAllowed = 0;
  shownInDriverOrder = 0;
  saveRunning = 0;
  entryCount = 0;
  ResetEntryStorage();
}
