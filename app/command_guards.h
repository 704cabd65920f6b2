// When a command is enabled: the predicates of the command rows' ENABLED
// column, over `busy` and what the load found.
#pragma once
#include <cstdint>

// Whether the work that holds the window busy may still be aborted; set
// with the busy state, cleared where the work can no longer stop.
extern int32_t abortAllowed;

// Whether the menu shows the command enabled now, by its row's predicate.
bool CommandEnabled(int32_t command);

bool WhenIdle();
bool Always();
bool WhenAbortable();
bool WhenDriveLoaded();         // a drive that is not the system's: the complete save
bool WhenSystemFoldersFound();  // RECYCLED, RECYCLER or System Volume Information
bool WhenMacLeftoversFound();
bool WhenUndoable();  // an edit of the order to take back
bool WhenRedoable();  // an edit taken back to make again
