// The question before a close or a load would drop edits of the order
// that are not on disk yet (app/order_state.h tracks them).
#pragma once
#include <cstdint>

// What waits for the user's answer about unsaved edits.
enum DroppingAction : int32_t {
  kDropByClosing,    // the window closes
  kDropByReloading,  // the target is loaded again (a save reloads it anyway)
  kDropByLoading,    // another path is loaded
};

// Asks, when the order has unsaved edits, whether to save them first.
// Returns 1 when the action may go on at once (nothing to lose, or the
// edits discarded); 0 when it must not: cancelled, or saving first (a quick
// save of the whole table), after which the action goes on by itself once
// the save has written everything (a close is posted, a load of path
// started). path: kDropByLoading's path; otherwise null.
int32_t AskBeforeDroppingEdits(DroppingAction action, const char16_t* path);
