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

// A later start of the program handed its command-line text over (a
// relative path already made whole by that start): the path is loaded here
// by the same rule, after the question about unsaved edits. While a worker
// runs it is not loaded; the status bar says so.
void OnSecondStart(const char16_t* commandLine);

// The user closes the window (its close box): 1 when it may close now; 0
// when it stays, the user having cancelled or chosen to save first (the
// close then follows the save). Asks only while no worker runs.
int32_t MayCloseWindow();

// The user closes the window: a running load or sort is asked to abort; a
// save is left to finish. The front end then waits for every worker.
void OnCloseRequested();
