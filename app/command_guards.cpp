/*
 * Decides whether a command is enabled by finding its id in a table built from the command rows
 * and calling the predicate stored there. The predicates read shared state afresh on each call, so
 * an answer holds only until that state changes.
 */
#include "app/command_guards.h"

#include "app/edit_history.h"
#include "model/app_state.h"
#include "ops/mac_leftovers.h"

int32_t abortAllowed = 0;

bool WhenIdle() { return busy == 0; }
bool Always() { return true; }
bool WhenAbortable() { return busy != 0 && abortAllowed != 0; }
bool WhenDriveLoaded() { return busy == 0 && fullSaveAllowed == 1; }
bool WhenSystemFoldersFound() {
  return busy == 0 && (hasRecycled == 1 || hasRecycler == 1 || hasSystemVolumeInformation == 1);
}
bool WhenMacLeftoversFound() { return busy == 0 && CountMacLeftovers() > 0; }
bool WhenUndoable() { return busy == 0 && CanUndoOrderEdit(); }
bool WhenRedoable() { return busy == 0 && CanRedoOrderEdit(); }

namespace {
struct CommandGuard {
  int32_t id;
  bool (*enabled)();
};
const CommandGuard kGuards[] = {
#define COMMAND(id, name, text, key, enabled, ...) {id, enabled},
#include "app/command_rows.inc"
#undef COMMAND
};
}  // namespace

bool CommandEnabled(int32_t command) {
  for (const CommandGuard& guard : kGuards)
    if (guard.id == command) return guard.enabled();
  // An id that has no row counts as disabled.
  return false;
}
