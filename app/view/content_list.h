// The content list: the direct children of the selected folder.
#pragma once
#include <cstdint>

// The list's third column, "#": a file's place among its folder's files, a
// folder's number in the player's traversal.
constexpr int32_t kPlayIndexColumn = 2;
constexpr int32_t kPlayIndexColumnWidth = 40;
// The fourth column, where the list has it: a file's track number from its tags.
constexpr int32_t kTrackColumn = 3;
constexpr int32_t kTrackColumnWidth = 60;

void SetColumnWidths();
void FillList(int32_t index);
void ShowListCounts();
// The text of a folder's row, "< name >", cut to the row buffer if it must be.
void FormatFolderRowText(char16_t* out, const char16_t* name);
