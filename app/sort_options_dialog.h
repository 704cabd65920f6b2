// The sort-options dialog's contents and the command that shows it.
#pragma once
#include <cstdint>

#include "platform/text.h"

constexpr int kFormListUnits = 4 * kMaxPath;

struct SortOptionsForm {
  int32_t numbers;                    // the check box
  int32_t placement;                  // kPlace...: the three choices
  char16_t prefixes[kFormListUnits];  // '|'-separated, as typed
  char16_t skip[kFormListUnits];
};

// The form for the options in force.
void FillSortOptionsForm(SortOptionsForm* form);
// The options the form holds, in force from now on.
void ApplySortOptionsForm(const SortOptionsForm& form);

// The command: the dialog on the options in force; OK puts the new ones in
// force and keeps them, with a warning when they cannot be kept.
void EditSortOptions();
