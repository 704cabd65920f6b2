// The main window's own messages and process entry's command-line rule.
#pragma once
#include <cstdint>

void OnCreateMainWindow();  // WM_CREATE
void OnShowMainWindow();    // WM_SHOWWINDOW
void OnLoadMessage();       // WM_USER + 1

// Process entry's rule for the command-line text (the program's name not
// included): an empty text loads nothing; a text that starts with a double
// quote loses its first and its last character. The path goes into
// targetPath and the load message is posted. A path that does not fit the
// path buffer is refused with the not-found warning: it is never cut short.
void TakeCommandLine(const char16_t* commandLine);

// The user closes the window: a running load or sort is asked to abort; a
// save is left to finish. The front end then waits for every worker.
void OnCloseRequested();
