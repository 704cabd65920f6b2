// The journal of a save: what it is about to do, written to disk before the
// first entry moves, and each pass recorded as it completes, so that a save
// cut off (the program killed, the machine off, the stick pulled) can be put
// right from what it says. It is a UTF-8 text file named kJournalName:
//
//   quick save     inside the work folder "Qelvo_tmp" of the saved folder
//   complete save  inside a folder "Qelvo_tmp" at the root of the saved drive,
//                  and beside the temporary folder on the other drive
//   copy           in the destination folder
//
// Entry paths are relative to the saved folder, with "/" between names. A
// checksum after the entries proves they were written whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs.h"

inline constexpr char16_t kJournalName[] = u"Qelvo_tmp.journal";
inline constexpr char16_t kWorkFolderName[] = u"Qelvo_tmp";
// The name the work folder passes under on its way to the front of the
// folder it is in; longer than kWorkFolderName on FAT and exFAT alike, so
// that every driver gives it new slots.
inline constexpr char16_t kFrontWorkFolderName[] = u"Qelvo_tmp.refill";
inline constexpr char16_t kNextJournalSuffix[] = u".new";

// Recorded after each, in this order.
enum class JournalPhase : int32_t {
  Begun = 0,      // nothing recorded yet: the out pass may be under way
  OutDone = 1,    // every entry is in the work folder and, for copies, on disk
  SourcesGone = 2,  // the sources are removed; the back pass may be under way
  BackDone = 3,   // every entry is back; only the clean-up was left
};

struct JournalEntry {
  std::u16string path;  // relative to the saved folder
  bool isFolder;
  bool existed;  // copy: something of that name was in the destination before
  EntryInfo info;
};

struct SaveJournal {
  int32_t mode;  // SaveMode
  uint64_t run;  // drawn anew for each run: a complete save's two journals share it
  std::u16string target;    // the saved folder, as it was named then
  std::u16string work;      // the work folder (copy: the destination)
  std::u16string location;  // where the work folder was made (copy: the destination)
  std::vector<JournalEntry> entries;  // in the order they are written back
  JournalPhase phase;
};

// The entries a journal lists, read one at a time, for a journal too large
// to hold them whole (a save's own, read from the table): entry k of count
// into *entry, whose path keeps its room from one read to the next; 0 when
// it cannot be told, which fails the journal's write.
struct JournalEntrySource {
  size_t count;
  int32_t (*read)(const void* context, size_t k, JournalEntry* entry);
  const void* context;
};
// The journal's own entries.
JournalEntrySource ListedEntries(const SaveJournal& journal);

// The journal's text read a piece at a time, never held whole: the header
// and phase of journal (which outlives it), the entries of entries.
struct JournalText {
  const SaveJournal* journal;
  JournalEntrySource entries;
  int32_t part;      // of the text, the next to format
  size_t nextEntry;  // of the entries, the next to format
  uint32_t crc;      // of the text before the checksum, so far
  JournalEntry entry;
  std::string pending;  // formatted, not yet read
  size_t taken;         // of pending, read already
  bool failed;          // an entry could not be read: the text ends short of its checksum
};
JournalText OpenJournalText(const SaveJournal& journal, const JournalEntrySource& entries);
// Up to size bytes of the text into data; 0 at its end.
uint32_t ReadJournalText(JournalText* text, char* data, uint32_t size);

// The whole journal as text, phase lines included.
std::string FormatJournal(const SaveJournal& journal);
// The line recording that a pass completed.
std::string FormatPhaseLine(JournalPhase phase);

enum class JournalProblem : int32_t {
  None = 0,
  Foreign,    // not a journal of this program (or of a later version)
  Truncated,  // ends before its checksum: it was never written whole
  Damaged,    // a line that cannot be read, or a checksum that does not match
  Unreadable, // the file could not be read
};

// Reads text as a journal; *problem says why it is not one.
int32_t ParseJournal(const std::string& text, SaveJournal* journal, JournalProblem* problem);

// Reads the file at path (at most a few tens of MiB) and parses it.
int32_t ReadJournal(const char16_t* path, SaveJournal* journal, JournalProblem* problem);
// Writes the journal, its entries those of entries, to a new file at path,
// on disk when it returns; a file already there is an error (and stays as it
// was). A failed write leaves no file; *failure says why it failed.
int32_t WriteJournal(const char16_t* path, const SaveJournal& journal, const JournalEntrySource& entries,
                     FsFailure* failure);
// Replaces the journal at path with this one (a phase recorded): written
// whole beside it under the name path + kNextJournalSuffix, then renamed
// over it, so that either the old or the new one is there at any moment.
int32_t ReplaceJournal(const char16_t* path, const SaveJournal& journal, FsFailure* failure);
// The two halves of that, for a settle of the drive between them: the next
// journal written beside the one at path, its bytes left to that settle
// where the port can (WriteNewFileFromBeforeSettle; it counts only where the
// journal is gone, which the rename after the settle alone brings about),
// then renamed over it.
int32_t WriteNextJournal(const char16_t* path, const SaveJournal& journal, const JournalEntrySource& entries,
                         FsFailure* failure);
int32_t InstallNextJournal(const char16_t* path, FsFailure* failure);
std::u16string NextJournalPath(const char16_t* path);
// Whether folder holds nothing but a journal (and the next one beside it).
int32_t HoldsOnlyJournals(const char16_t* folder);

// Relative journal path to a full one below base, the separator of the
// platform between names. 0 when it does not fit.
int32_t JournalEntryPath(const char16_t* base, const std::u16string& relative, char16_t* out);
