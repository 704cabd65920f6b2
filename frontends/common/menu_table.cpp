#include "frontends/common/menu_table.h"

#include "app/command_ids.h"
#include "app/texts.h"
#include "platform/shell.h"

const MenuRow kMenuTable[] = {
    {0, kMenuPopup, kTextMenuFile},
    {1, kCommandOpen, kTextMenuOpen},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandSaveQuick, kTextMenuSaveQuick},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandReload, kTextMenuReload},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandSaveComplete, kTextMenuSaveComplete},
    {1, kCommandCopy, kTextMenuCopy},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandWritePlaylist, kTextMenuWritePlaylist},
    {1, kCommandExportOrder, kTextMenuExportOrder},
    {1, kCommandImportOrder, kTextMenuImportOrder},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandAbort, kTextMenuAbort},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandExit, kTextMenuExit},
    {0, kMenuPopup, kTextMenuEdit},
    {1, kCommandUndo, kTextMenuUndo},
    {1, kCommandRedo, kTextMenuRedo},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandMoveUp, kTextMenuMoveUp},
    {1, kCommandMoveDown, kTextMenuMoveDown},
    {1, kMenuPopup, kTextMenuSort},
    {2, kCommandSortByName, kTextMenuSortByName},
    {2, kCommandSortByYear, kTextMenuSortByYear},
    {2, kCommandSortByTrack, kTextMenuSortByTrack},
    {2, kCommandSortByTime, kTextMenuSortByTime},
    {2, kCommandSortByPlaylist, kTextMenuSortByPlaylist},
    {2, kCommandSortRandom, kTextMenuSortRandom},
    {1, kMenuPopup, kTextMenuBatchSort},
    {2, kCommandBatchByName, kTextMenuSortByName},
    {2, kCommandBatchByYear, kTextMenuSortByYear},
    {2, kCommandBatchBoth, kTextMenuSortBoth},
    {2, kCommandBatchByTrack, kTextMenuSortByTrack},
    {2, kCommandBatchRandom, kTextMenuSortRandom},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandSortOptions, kTextMenuSortOptions},
    {0, kMenuPopup, kTextMenuTools},
    {1, kCommandOpenExplorer, kTextMenuOpenExplorer},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandRemoveFolders, kTextMenuRemoveFolders},
    {1, kCommandRemoveMacLeftovers, kTextMenuRemoveMacLeftovers},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandCheckPlayer, kTextMenuCheckPlayer},
    {1, kCommandNumberFiles, kTextMenuNumberFiles},
    {1, kCommandRemoveNumbers, kTextMenuRemoveNumbers},
    {1, kMenuSeparator, kTextNone},
    {1, kCommandOpenSystemRestore, kTextMenuOpenSystemRestore},
    {0, kCommandSpacer, kTextMenuSpacer},
    {0, kCommandSaveButton, kTextMenuSaveButton},
    {0, kCommandReloadButton, kTextMenuReloadButton},
    {0, kCommandUpButton, kTextMenuUpButton},
    {0, kCommandDownButton, kTextMenuDownButton},
    {0, kCommandSpacerNarrow, kTextMenuSpacerNarrow},
    {0, kCommandAbortButton, kTextMenuAbortButton},
};

const size_t kMenuRowCount = sizeof kMenuTable / sizeof kMenuTable[0];

std::vector<MenuRow> PlatformMenu() {
  ShellCommand restore{};
  SystemRestoreCommand(&restore);
  std::vector<MenuRow> rows;
  for (size_t i = 0; i < kMenuRowCount; ++i) {
    MenuRow row = kMenuTable[i];
    if (row.command == kCommandOpenSystemRestore && restore.count == 0) {
      if (!rows.empty() && rows.back().command == kMenuSeparator) rows.pop_back();
      continue;
    }
    if (row.command == kCommandOpenExplorer && !FileManagerIsExplorer()) row.caption = kTextMenuOpenFileManager;
    rows.push_back(row);
  }
  return rows;
}
