// The content list: the direct children of the selected folder.
#pragma once
#include <cstdint>

#include "app/view/list_columns.h"

void SetColumnWidths();
void FillList(int32_t index);
void ShowListCounts();
// The text of a folder's row, "< name >", cut to the row buffer if it must be.
void FormatFolderRowText(char16_t* out, const char16_t* name);
// The folder name inside a folder row's text (FormatFolderRowText), *length
// units long; null for a file row's text. Names on FAT, exFAT and Windows
// never hold '<' or '>', so the brackets tell the two kinds of row apart.
const char16_t* FolderRowName(const char16_t* text, int32_t* length);
