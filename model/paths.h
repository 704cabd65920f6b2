// Path text built with the platform's separator, never cut short.
#pragma once
#include "platform/text.h"

// out = parent + separator + name. Returns 0 (out empty) when it does not fit.
int JoinPath(char16_t* out, int units, const char16_t* parent, const char16_t* name);
// out = folder + separator + "*.*". Returns 0 (out empty) when it does not fit.
int MakeSearchPattern(char16_t* out, int units, const char16_t* folder);
