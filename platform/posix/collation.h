// The collator behind the text comparisons on POSIX, for code that needs
// ICU's own view of it (sort keys in a benchmark's baseline).
#pragma once
#include <unicode/ucol.h>

// Built once, on first use; null when ICU could not build one.
const UCollator* TextCollator();

// The rule added to every locale's tailoring.
extern const char16_t kWordSortRule[];
// The locale's own tailoring followed by the word-sort rule, built from the
// rules (a fifth of a second for Japanese); null on failure.
UCollator* BuildWordSortCollator(const char* locale);
