// The collator behind the text comparisons on POSIX, for code that needs
// ICU's own view of it (sort keys in a benchmark's baseline).
#pragma once
#include <unicode/ucol.h>

// Built once, on first use; null when ICU could not build one.
const UCollator* TextCollator();
