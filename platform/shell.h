// The outside programs the Tools menu starts, as argument vectors.
#pragma once
#include <cstdint>

#include "platform/text.h"

struct ShellCommand {
  char16_t arguments[4][kMaxPath];  // program first
  int32_t count;                    // 0: the platform has no such program
};

// The file manager on folderPath, or on its own when folderPath is null.
void FileManagerCommand(const char16_t* folderPath, ShellCommand* command);
// 1 when the platform's file manager is Explorer, which the menu names.
int32_t FileManagerIsExplorer();
// The place where the system's restore points are switched off for a drive.
void SystemRestoreCommand(ShellCommand* command);
