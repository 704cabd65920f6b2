/*
 * Starts outside programs from commands that the platform layer fills in. A command with a count
 * of zero means there is nothing to start.
 */
#include "app/launchers.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "platform/shell.h"
#include "app/widgets.h"
#include "app/texts.h"

namespace {
void Start(const ShellCommand& command) {
  const char16_t* arguments[4];
  for (int32_t i = 0; i < command.count; ++i) arguments[i] = command.arguments[i];
  widgetServices->StartProcess(arguments, command.count);
}
}  // namespace

void OpenExplorer() {
  ShellCommand command{};
  char16_t folder[kMaxPath];
  // The path is built only when a folder is selected in a loaded table; otherwise null is passed
  // on and the buffer stays unread.
  const bool haveFolder = entryCount > 0 && selectedFolder >= 0 && BuildEntryPath(selectedFolder, folder);
  FileManagerCommand(haveFolder ? folder : nullptr, &command);
  if (command.count > 0) Start(command);
}

void OpenSystemRestore() {
  if (entryCount <= 0) return;
  ShellCommand command{};
  SystemRestoreCommand(&command);
  if (command.count > 0) {
    Start(command);
  } else {
    widgetServices->ShowMessage(UiText(kTextNoSystemRestore), kBoxOk);
  }
}
