// The options of qelvo-sort, in one table: the command line reads it, and
// --help and the man page are written from it.
#pragma once
#include <cstdint>
#include <string>

#include "app/texts.h"

enum SortOptionId : int32_t {
  kOptBy, kOptNumbers, kOptPlacement, kOptPrefix, kOptSkip, kOptReverse, kOptOnly, kOptDryRun,
  kOptList, kOptCheck, kOptYes, kOptQuiet, kOptVerbose, kOptNoSettings, kOptWatch, kOptSettle,
  kOptHelp, kOptVersion, kOptMan,
};

struct SortOptionRow {
  SortOptionId id;
  const char* name;       // without the leading "--"
  char shortName;         // 0: none
  const char* valueName;  // nullptr: a flag
  TextId help;            // kTextNone: hidden (not in --help or the man page)
};

extern const SortOptionRow kSortOptionTable[];
extern const int32_t kSortOptionCount;

// The row of "--name" (or "-x"); nullptr for none.
const SortOptionRow* FindSortOption(const std::string& argument);

// The usage text of --help, in the interface's language (UTF-8).
std::string SortUsageText();
// The man page qelvo-sort.1 (roff, UTF-8), in the interface's language.
std::string SortManPage(const char* version);
