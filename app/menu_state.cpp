#include "app/menu_state.h"

#include "model/app_state.h"
#include "app/command_ids.h"
#include "app/edit_history.h"
#include "app/widgets.h"
#include "ops/mac_leftovers.h"

void SetBusy(int32_t on) {
  busy = on ? 1 : 0;
  for (int32_t command = kFirstCommand; command <= kCommandDownButton; ++command)
    MenuSetEnabled(command, !on);
  for (int32_t command = kCommandSortByTrack; command <= kCommandSortByPlaylist; ++command)
    MenuSetEnabled(command, !on);
  MenuSetEnabled(kCommandSortOptions, !on);
  MenuSetEnabled(kCommandCheckPlayer, !on);
  MenuSetEnabled(kCommandNumberFiles, !on);
  MenuSetEnabled(kCommandRemoveNumbers, !on);
  for (int32_t command = kCommandWritePlaylist; command <= kCommandImportOrder; ++command)
    MenuSetEnabled(command, !on);
  MenuSetEnabled(kCommandAbort, on);
  MenuSetEnabled(kCommandAbortButton, on);
  MenuSetEnabled(kCommandRemoveMacLeftovers, 0);
  MenuRedraw();
  UpdateUndoItems();
  if (!on) {
    UpdateSaveCompleteItem();
    UpdateRemoveFoldersItem();
    UpdateRemoveMacLeftoversItem();
  }
}

void UpdateSaveCompleteItem() {
  MenuSetEnabled(kCommandSaveComplete, fullSaveAllowed == 1);
  MenuRedraw();
}

void UpdateRemoveFoldersItem() {
  MenuSetEnabled(kCommandRemoveFolders,
                 hasRecycled == 1 || hasRecycler == 1 || hasSystemVolumeInformation == 1);
  MenuRedraw();
}

void UpdateRemoveMacLeftoversItem() {
  MenuSetEnabled(kCommandRemoveMacLeftovers, CountMacLeftovers() > 0);
  MenuRedraw();
}

void DisableAbortItems() {
  MenuSetEnabled(kCommandAbort, 0);
  MenuSetEnabled(kCommandAbortButton, 0);
  MenuRedraw();
}
