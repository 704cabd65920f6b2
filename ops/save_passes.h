// The passes that write the table's order to disk: every entry of the saved
// folder's subtree goes out into a work folder in table order and, for the
// saves, back again, so that each folder receives its entries in that order.
#pragma once
#include <cstdint>
#include <vector>

#include "ops/progress.h"
#include "ops/save_journal.h"
#include "ops/slot_padding.h"
#include "platform/fs.h"
#include "platform/text.h"

enum SaveMode : int32_t { Quick = 0, Complete = 1, Copy = 2 };

struct SaveRun {
  int32_t mode;
  int32_t root;  // the saved folder's entry
  int32_t end;   // SubtreeEnd(root)
  char16_t rootPath[kMaxPath];
  char16_t location[kMaxPath];    // where the work folder is made (copy: the destination)
  char16_t workFolder[kMaxPath];  // copy: the destination itself
  int32_t rootLength;
  // The times and attributes of root..end-1, read before anything moves and
  // put back on what the run wrote; unrecorded where nothing needs putting back.
  std::vector<EntryInfo> infos;
  // The folder kept in the saved folder (a quick save's work folder, a
  // complete save's journal folder) was listed last, after nothing but the
  // saved folder's own entries: once they are out, every slot in front of
  // it is one free run, which the refill takes in order with no padding.
  int32_t keptFolderLast;
  // The folders padded before they are refilled, until the refill is done.
  std::vector<SlotPadding> paddings;
  // The journals of the run (empty: none): quick and copy one, complete two
  // (the second beside its temporary folder), and the folder made on the
  // saved drive to hold a complete save's first one.
  char16_t journalPath[kMaxPath];
  char16_t secondJournalPath[kMaxPath];
  char16_t journalFolder[kMaxPath];
  // Its header and phase; the entries it lists, root+1..root+listed, are
  // read from the table when it is written (JournalEntriesOf).
  SaveJournal journal;
  int32_t listed;
  // Copy: of each entry listed, whether the destination held its name before.
  std::vector<bool> existedBefore;
};

struct OutPassResult {
  int32_t stop;     // the first entry the pass did not complete; end when it ran through
  int32_t ok;       // 0: a move or copy failed
  int32_t aborted;  // complete and copy only: the Abort commands were chosen
  FsFailure failure;               // why the move or copy failed
  char16_t failedPath[kMaxPath];   // where it was going (too long: the entry itself); may be empty
  char16_t placeholdersLeft[kMaxPath];  // a folder keeping a placeholder that could not be deleted; empty: none
};

// The first entry of root..end-1 that a run must not move: what a save cut
// off left (a work folder below root's own, a journal; *leftOver 1), or one whose name a
// journal cannot hold (a line break or a backslash, possible off FAT;
// *leftOver 0). -1 when there is none.
int32_t FindUnsavableEntry(int32_t root, int32_t end, int32_t* leftOver);

// Windows refuses to delete a read-only entry, and to move one over
// another. Where the run holds an entry's recorded attributes (and puts them
// back on what it writes), it lifts the bit first: only when the recorded
// attributes have it. The outcome is left to the deletion or move that follows.
void LiftReadOnly(const char16_t* path, const EntryInfo& recorded);

// Quick and complete save: the work folder "Qelvo_tmp" in run.location. 0
// when it cannot be created (one is there already, or the path does not fit).
int32_t CreateWorkFolder(SaveRun& run);
// Only names it in run.workFolder; 0 when the path does not fit.
int32_t NameWorkFolder(SaveRun& run);

// Writes the run's journals; quick and complete save: after the work
// folder is made. 0 when one could not be written: nothing made for them is
// left, *failure says why and failedPath (when given) names what failed.
int32_t BeginJournal(SaveRun& run, FsFailure* failure, char16_t* failedPath = nullptr);
// Records in every journal of the run that a pass is complete, between
// flushes; a quick save's journal takes only BackDone (its other passes are
// flushed alone). 0 when a flush or a journal failed (*failure says why, when given).
int32_t RecordJournalPhase(SaveRun& run, JournalPhase phase, FsFailure* failure = nullptr);
// The run has ended with its result on disk: its journals go.
void EndJournal(SaveRun& run);

// The entries the run's journal lists, as the table and the run tell them.
JournalEntrySource JournalEntriesOf(const SaveRun& run);
// A copy's destination held an entry of entry i's name before the run: it stays.
bool ExistedBefore(const SaveRun& run, int32_t i);

// Where the run leaves entry i: its own place (saves) or its copy (copy;
// the root is the destination). 0 when the path does not fit.
int32_t WrittenPath(const SaveRun& run, int32_t i, char16_t* out);

// Reads what each entry's times and attributes are before the out pass;
// a quick save leaves a file's unrecorded where the drive's moves keep them.
void RecordEntryInfos(SaveRun& run);
// Whether info holds what was read (a time, or attributes): FAT and exFAT
// hold no time before 1980.
int32_t InfoRecorded(const EntryInfo& info);

// Every entry into the work folder under its relative path: files moved
// (quick) or copied, folders made. Abort is asked before each entry, except
// in a quick save. A copy's destination is padded first.
OutPassResult WriteOut(SaveRun& run, const Progress& progress);
// After an abort, or after a quick save's failed move: what the out pass did
// is taken back, newest first, and the work folder goes where it was made
// for the run alone.
void TakeBackOutPass(SaveRun& run, const OutPassResult& out, const Progress& progress);
// The copies reach the disk before any original goes (complete), or before
// the copy is reported done (the copies then carry the entries' times and
// attributes). Quick: nothing to do. 0 when the flush fails.
int32_t FlushCopies(SaveRun& run);
struct WriteBackResult {
  int32_t workFolderGone;  // 1 when the work folder is gone
  int32_t notBack;         // entries left away from their place, in the work folder
  FsFailure failure;       // why the first of them could not go back
  char16_t failedPath[kMaxPath];  // its place
  char16_t placeholdersLeft[kMaxPath];  // a folder keeping a placeholder that could not be deleted; empty: none
};
// Quick and complete save, after a clean out pass: the sources removed, the
// work folder brought to the saved folder's front, the folders still there
// padded, the back pass in table order, the work folders removed, every
// entry's times and attributes put back, the drive flushed. A back pass
// stopped by an entry that cannot be put back leaves it and the rest in the
// work folder, with the journal.
WriteBackResult WriteBack(SaveRun& run, const Progress& progress);
