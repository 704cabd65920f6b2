// The save's last step when the user chose it: the saved files' times put
// in play order, with a warning when one cannot be set.
#pragma once
#include <cstdint>

// For the entries root..end - 1 that a quick or complete save wrote back;
// nothing when the option is off.
void PutTimesInPlayOrder(int32_t root, int32_t end);
