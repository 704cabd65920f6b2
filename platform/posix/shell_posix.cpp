#include "platform/shell.h"

#include <cstdlib>

#include "platform/name_codec.h"

int32_t FileManagerIsExplorer() { return 0; }

void FileManagerCommand(const char16_t* folderPath, ShellCommand* command) {
  // xdg-open hands a folder to the desktop's file manager; with no folder
  // selected it opens the home folder.
  CopyText(command->arguments[0], kMaxPath, u"xdg-open");
  const char* home = std::getenv("HOME");
  if (folderPath == nullptr && (home == nullptr ||
                                !DecodeNameInto(home, std::char_traits<char>::length(home),
                                                command->arguments[1], kMaxPath))) {
    command->count = 1;
    return;
  }
  if (folderPath != nullptr) CopyText(command->arguments[1], kMaxPath, folderPath);
  command->count = 2;
}

void SystemRestoreCommand(ShellCommand* command) {
  // Linux keeps no restore points on removable drives.
  command->count = 0;
}
