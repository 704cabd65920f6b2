// The folder tree: one node per folder of the entry table.
#pragma once
#include <cstdint>

#include "ui/notifications.h"

void RebuildTree(int32_t index, int32_t focus);
void ExpandToEntry(int32_t index);
void OnTreeNotify(const TreeNotification& notification);
void GoToParentFolder();
void OpenFolderRow(int32_t row);
