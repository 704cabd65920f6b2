// The renames of a numbering, journaled like a save: the journal is written
// and flushed before the first rename, each pass is recorded as it
// completes, and a numbering cut off is finished from it at the next load.
//
// The journal, kNumberJournalName in the loaded folder, is UTF-8 text:
//   qelvo-numbering 1
//   rename<TAB>GROUP<TAB>FOLDER<TAB>OLD<TAB>TEMP<TAB>NEW    (one a rename)
//   end<TAB>COUNT
//   phase<TAB>N                                            (after each pass)
// FOLDER is relative to the loaded folder with "/" between names. Group 0
// are the files, renamed first; group 1 the folders in the root, whose
// paths no file's rename then names again. Each group goes in two passes,
// every OLD to its TEMP, then every TEMP to its NEW, so that names that
// trade places never meet; phase N counts the passes done (0 to 4).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ops/number_names.h"
#include "ops/progress.h"
#include "platform/fs.h"

inline constexpr char16_t kNumberJournalName[] = u"Qelvo_number.journal";

struct NumberJournal {
  struct Rename {
    int32_t group;  // 0 files, 1 folders
    std::u16string folder, oldName, tempName, newName;
  };
  std::vector<Rename> renames;
  int32_t phase = 0;  // passes done
};

std::string FormatNumberJournal(const NumberJournal& journal);
// 0 when text is not a whole journal of a numbering; *truncated then says
// whether it was only cut short (its end line missing).
int32_t ParseNumberJournal(const std::string& text, NumberJournal* journal, int32_t* truncated);
NumberJournal JournalOfPlan(const NumberPlan& plan);

struct NumberOutcome {
  int32_t done;      // every rename made and the journal gone
  FsFailure failure;  // why not
  std::u16string path;  // the entry it failed on
  int32_t renamed;   // renames made
};

// Carries out journal in root from its phase on (a new one is written
// first); the times and attributes of the renamed entries and of their
// folders are put back. After a failure the passes made are taken back
// where they can be; what cannot is left with the journal for the next load.
NumberOutcome RunNumbering(const char16_t* root, NumberJournal journal, const Progress& progress);

enum NumberJournalState : int32_t {
  kNoNumberJournal = 0,
  kNumberJournalFound,     // a journal to finish
  kNumberJournalCut,       // cut off while first written: nothing had moved; cleared
  kNumberJournalUnusable,  // not ours or damaged: left alone
};

// What root holds of a numbering cut off.
int32_t FindNumberJournal(const char16_t* root, NumberJournal* journal);
// Finishes the numbering journal speaks of (the next load's recovery).
NumberOutcome FinishNumbering(const char16_t* root, const NumberJournal& journal, const Progress& progress);
