// Menu commands of the main window.
#pragma once
#include <cstdint>

#include "app/command_ids.h"

// Carries out a menu command (WM_COMMAND); identifiers that are no command do nothing.
void DispatchCommand(int32_t command);
