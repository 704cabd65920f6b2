// The Tools menu's outside programs on Windows.
#include "platform/shell.h"

// Explorer on the folder, in the two-pane view; without a folder, on its own.
int32_t FileManagerIsExplorer() { return 1; }

void FileManagerCommand(const char16_t* folderPath, ShellCommand* command) {
  CopyText(command->arguments[0], kMaxPath, u"explorer.exe");
  if (folderPath == nullptr) {
    command->count = 1;
    return;
  }
  CopyText(command->arguments[1], kMaxPath, u"/e,");
  CopyText(command->arguments[2], kMaxPath, folderPath);
  command->count = 3;
}

// The System Restore page of the System control panel.
void SystemRestoreCommand(ShellCommand* command) {
  CopyText(command->arguments[0], kMaxPath, u"control.exe");
  CopyText(command->arguments[1], kMaxPath, u"sysdm.cpl");
  CopyText(command->arguments[2], kMaxPath, u",4");
  command->count = 3;
}
