// Identifiers of the menu commands.
#pragma once
#include <cstdint>

// Numbers the menu commands as one unbroken run from 100 to 139, so that the two ends alone are
// enough to tell whether a number is a command.
constexpr int32_t kCommandOpen = 100;
constexpr int32_t kCommandSaveQuick = 101;
constexpr int32_t kCommandReload = 102;
constexpr int32_t kCommandSaveComplete = 103;
constexpr int32_t kCommandCopy = 104;
constexpr int32_t kCommandExit = 105;
constexpr int32_t kCommandMoveUp = 106;
constexpr int32_t kCommandMoveDown = 107;
constexpr int32_t kCommandSortByName = 108;
constexpr int32_t kCommandSortByYear = 109;
constexpr int32_t kCommandBatchByName = 110;
constexpr int32_t kCommandBatchByYear = 111;
constexpr int32_t kCommandBatchBoth = 112;
constexpr int32_t kCommandOpenExplorer = 113;
constexpr int32_t kCommandRemoveFolders = 114;
constexpr int32_t kCommandOpenSystemRestore = 115;
constexpr int32_t kCommandSpacer = 116;
constexpr int32_t kCommandSaveButton = 117;
constexpr int32_t kCommandReloadButton = 118;
constexpr int32_t kCommandUpButton = 119;
constexpr int32_t kCommandDownButton = 120;
constexpr int32_t kCommandSpacerNarrow = 121;
constexpr int32_t kCommandAbort = 122;
constexpr int32_t kCommandAbortButton = 123;
constexpr int32_t kCommandSortByTrack = 124;
constexpr int32_t kCommandSortByTime = 125;
constexpr int32_t kCommandSortRandom = 126;
constexpr int32_t kCommandBatchByTrack = 127;
constexpr int32_t kCommandBatchRandom = 128;
constexpr int32_t kCommandSortByPlaylist = 129;
constexpr int32_t kCommandRemoveMacLeftovers = 130;
constexpr int32_t kCommandSortOptions = 131;
constexpr int32_t kCommandCheckPlayer = 132;
constexpr int32_t kCommandNumberFiles = 133;
constexpr int32_t kCommandRemoveNumbers = 134;
constexpr int32_t kCommandWritePlaylist = 135;
constexpr int32_t kCommandExportOrder = 136;
constexpr int32_t kCommandImportOrder = 137;
constexpr int32_t kCommandUndo = 138;
constexpr int32_t kCommandRedo = 139;
// Must stay equal to the lowest id above, since smaller numbers are rejected without looking at
// the single constants.
constexpr int32_t kFirstCommand = 100;
// Has to move with the highest id: a command added as 140 would be refused by the range test until
// this is raised too.
constexpr int32_t kLastCommand = 139;
// Whether a command has this id (every one from the first to the last).
constexpr bool IsCommandId(int32_t id) {
  // Both ends count: 100 and 139 pass, 99 and 140 do not. The test cannot see a gap, so an id
  // dropped from the middle would still be accepted.
  return id >= kFirstCommand && id <= kLastCommand;
}
