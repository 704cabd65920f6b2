// The sort-options dialog's contents and the command that shows it.
#pragma once
#include <cstdint>

#include "platform/text.h"

constexpr int kFormListUnits = 1040;  // as a setting holds

struct SortOptionsForm {
  int32_t numbers;                    // the check box
  int32_t placement;                  // kPlace...: the three choices
  char16_t prefixes[kFormListUnits];  // '|'-separated, blanks as blanks (see TypedBlanks)
  char16_t skip[kFormListUnits];
  int32_t timesInOrder;               // the save option: file times in play order
  int32_t foldersOfFolders;           // the batch by name: also folders that begin with a folder
  int32_t player;  // kPlayer...: the profile's choice
  // The custom profile's numbers (0: no limit), as typed.
  char16_t playerFiles[16];
  char16_t playerFolders[16];
  char16_t playerDepth[16];
};

// A list as the dialog shows it, each blank as a visible "␣" (a prefix's
// trailing blank counts), and back: what the user typed, either mark a blank.
void ShowBlanks(char16_t* out, int32_t units, const char16_t* list);
void TypedBlanks(char16_t* out, int32_t units, const char16_t* shown);

// The form for the options in force.
void FillSortOptionsForm(SortOptionsForm* form);
// The options the form holds, in force from now on.
void ApplySortOptionsForm(const SortOptionsForm& form);

// The command: the dialog on the options in force; OK puts the new ones in
// force and keeps them, with a warning when they cannot be kept.
void EditSortOptions();
