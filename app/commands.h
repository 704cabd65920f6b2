// Menu commands of the main window: what each row of the command table does.
#pragma once
#include <cstdint>

#include "app/command_table.h"

// Carries out a menu command (WM_COMMAND) by its row; identifiers that are
// no command do nothing.
void DispatchCommand(int32_t command);
