// Putting right a save or copy that was cut off, from its journal: the
// journals in a loaded tree are found, read, and followed to an end where
// every entry is at its place with its bytes and no work folder is left.
//
//   quick save     the save is finished: every entry goes out into the work
//                  folder and back in the journal's order (moves only)
//   complete save  before the copies were whole: they are deleted, the
//                  originals were never touched (the old order); after:
//                  the originals and any file written back only partly are
//                  replaced from the copies, in the journal's order
//   copy           before it was whole: what it made in the destination is
//                  deleted; after: only the journal goes
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ops/save_journal.h"

struct FoundJournal {
  std::u16string path;         // the journal file
  std::u16string savedFolder;  // the folder its entry paths start from
  std::u16string workFolder;   // where its entries went (copy: the destination)
  SaveJournal journal;
  JournalProblem problem;      // None: journal is what the file says
  int32_t reachable;           // 1 when every folder the recovery needs is there
  int32_t inWorkFolder;        // found in a folder "Qelvo_tmp"
  // Complete save: the journal on the other side, and whether it is the
  // same run's (a drive mounted elsewhere, or another stick in its place,
  // is not followed).
  std::u16string partnerPath;
  int32_t partnerMatches;
};

// The journals among the loaded entries, read and checked, deepest first.
std::vector<FoundJournal> FindJournals();
// Whether a work folder has a journal in it or beside it (even one that
// cannot be read), or is the work folder of a journal found: it is then
// left to RecoverFromJournal, never put back blind.
int32_t HasJournal(const std::vector<FoundJournal>& found, const char16_t* workFolder);

struct RecoveryResult {
  int32_t newOrder;        // 1: the run's order was written; 0: the old one stands
  int32_t leftBehind;      // files that could not reach their place; they stay in the work folder
  int32_t workFolderGone;  // 1 when nothing of the run is left on disk
  int32_t checked;         // folders read back in the journal's order (new order only)
  int32_t differing;       // of those, the folders whose listing differs
  int32_t checkable;       // 0 where the drive's listing cannot show the order
};

// A journal cut off while it was first written: the run never moved
// anything, since nothing moves before its journal is whole. Only where its
// work folder holds nothing else (a journal found loose is alone).
int32_t IsUnstartedRun(const FoundJournal& found);
// Deletes such a journal, and the work folder that holds it.
void RemoveUnstartedRun(const FoundJournal& found);

// Whether the saved folder of a quick or complete save can take every entry
// back, as the save itself worked it out before it began; 0 with the folder,
// the slots needed and those it holds when it cannot (the recovery would
// then fail as the save did, and leaves everything where it is).
int32_t RecoveryFits(const FoundJournal& found, char16_t* folder, int64_t* needed, int64_t* available);

// Follows a journal that was found readable and reachable.
void RecoverFromJournal(const FoundJournal& found, RecoveryResult* result);
