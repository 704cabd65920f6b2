/*
 * Binds each shortcut key to a command id; the letter keys need Ctrl, while F5 and Escape stand
 * alone.
 */
#include "frontends/common/command_keys.h"

#include "app/command_ids.h"

const CommandKey kCommandKeys[] = {
    {kCommandOpen, 'O', true},
    {kCommandSaveQuick, 'S', true},
    {kCommandReload, kKeyF5, false},
    {kCommandUndo, 'Z', true},
    {kCommandRedo, 'Y', true},
    {kCommandAbort, kKeyEscape, false},  // enabled during long work only
};

const size_t kCommandKeyCount = sizeof kCommandKeys / sizeof kCommandKeys[0];
