// The Tools menu's outside programs.
#pragma once

void OpenExplorer();
void OpenSystemRestore();
