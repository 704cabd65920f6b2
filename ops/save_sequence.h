// One save or copy from start to end: the checks before anything moves, the
// work folder and journals, the out pass, the back pass, the read-back and
// the times in play order. The caller answers the questions asked on the
// way and hears of each stage and of everything that went wrong; what it
// shows the user is its own affair.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ops/progress.h"
#include "ops/save_passes.h"
#include "platform/fs.h"

// What the last save's read-back showed, for a front end that reports it
// apart from the status bar.
enum SaveCheckState : int32_t {
  kSaveNotWritten,   // ended before its order was written (refused, aborted, failed)
  kSaveVerified,     // read back: every written folder as written
  kSaveNotReadBack,  // written; the drive's listing cannot show the order
  kSaveDiffers,      // read back: some folders differ
};
struct SaveCheck {
  SaveCheckState state;
  int32_t comparedFolders;   // kSaveVerified: how many were read back
  int32_t differingFolders;  // kSaveDiffers: how many differ
};

// How far a save got.
enum class SavePhase : int32_t {
  Refused,  // nothing was written: a check or a question stopped it, or its work folder or journals
            // could not be made
  Out,      // the last write ended in its out pass (failed or aborted); what it did is taken back, or
            // (a complete save that failed) kept with its journals for the next load
  Back,     // the last write's back pass left entries in the work folder
  Written,  // the order is written: every entry in its place, or copied
};

// Why the save ended where it did.
enum class SaveStop : int32_t {
  None,               // it went through
  NoPath,             // the saved folder's path does not fit
  Declined,           // a question answered no, or a picker cancelled
  NoFreeSpace,        // complete: the temporary location cannot hold the saved drive
  Unsavable,          // an entry a save must not move (failedPath)
  WorkFolderRoom,     // quick: no room on the drive for the work folders
  RefillRoom,         // a folder cannot take its entries back (failedPath)
  Taken,              // the work folder or a journal was already there (failedPath)
  WorkFolderNotMade,  // the work folder could not be made
  JournalNotWritten,  // a journal could not be written (failure, failedPath)
  OutFailed,          // a move, copy or work folder of the out pass failed (failure, failedPath)
  Aborted,            // the Abort commands were chosen during the out pass
  NotFlushed,         // the copies could not be flushed (failure, failedPath)
  PhaseNotRecorded,   // complete: the journals could not record the copies whole (failure, failedPath)
  NotBack,            // the back pass left entries in the work folder (failure, failedPath, notBack)
};

// Something the save tells on its way, at the moment it happens.
enum class SaveNoticeKind : int32_t {
  NoFreeSpace,        // path: the temporary location
  Unsavable,          // path: the entry; leftOver: 1 when a save cut off left it
  WorkFolderRoom,     // path: the location; count: the bytes needed
  RefillRoom,         // path: the folder; count: slots needed, available: slots it holds
  WorkFolderTaken,    // path: the folder already there
  JournalTaken,       // path: the entry already there
  WorkFolderNotMade,  // nothing more known
  WriteFailed,        // failure, path (empty: the location): a journal or the out pass
  PlaceholdersLeft,   // path: a folder keeping a placeholder it could not delete
  WorkFolderLeft,     // path: the work folder, which could not be removed
  CopyPartLeft,       // path: the destination, which keeps part of a copy taken back
  NotBack,            // failure, path: the first entry not back; count: how many; folderFull
  CopyOrderDiffers,   // folders: the copy's folders whose order differs on disk
  TimesNotSet,        // failure, path: the file whose time could not be set
};
struct SaveNotice {
  SaveNoticeKind kind;
  FsFailure failure;
  std::u16string path;
  int64_t count;
  int64_t available;
  int32_t leftOver;
  int32_t folderFull;  // NotBack: for want of slots in a folder that never grows
  // CopyOrderDiffers: the written paths of the differing folders in table
  // order, empty where a path does not fit.
  std::vector<std::u16string> folders;
};

// The stages the caller hears of, to show them.
enum class SaveStage : int32_t {
  Writing,      // the first write begins; steps: the passes' steps
  WritingAgain, // another write begins; steps: the passes' steps
  Aborting,     // the out pass was aborted: what it did is being taken back
  BackPass,     // the back pass begins: no abort from now on
  ReadingBack,  // the written folders are read back; steps: the folders
};

// What the save asks and tells its caller on the way. Every member may be
// called from the save's own thread; context is handed back to each.
struct SaveQuestions {
  // 1: write all the same to drive, which keeps no order.
  int32_t (*writeUnordered)(void* context, const char16_t* drive);
  // The folder the user chooses (complete: for the temporary folder; copy:
  // the destination) into folder (kMaxPath units); 0 when cancelled.
  int32_t (*pickFolder)(void* context, int32_t mode, char16_t* folder);
  // After a save whose read-back found folders differing (their written
  // paths, as in SaveNotice::folders): 1 to write again.
  int32_t (*writeAgain)(void* context, const std::vector<std::u16string>& folders);
  void (*tell)(void* context, const SaveNotice& notice);
  void (*enter)(void* context, SaveStage stage, int32_t steps);
  void* context;
};

// What the last read-back showed, for the status text.
enum class SaveReadBack : int32_t {
  None,        // no write was read back
  NotShown,    // the drive's listing cannot show the order, or no folder could be read after all
  Verified,    // every folder read back as written (compared)
  Differs,     // differing folders differ
};

struct SaveOutcome {
  SavePhase phase;
  SaveStop stop;
  FsFailure failure;         // why the call that stopped it failed
  std::u16string failedPath;  // what failed; may be empty
  int32_t notBack;           // Back: entries left in the work folder
  int32_t folderFull;        // Back: the first of them wanted slots in a folder that never grows
  int32_t aborted;           // the last write's out pass was aborted
  int32_t began;             // the Writing stage was entered
  int32_t writes;            // writes begun
  SaveReadBack readBack;
  int32_t compared;          // folders read back by the last read-back
  int32_t differing;         // folders that differed
  SaveCheck check;           // what a front end reports of the last write
  std::vector<SaveNotice> notices;  // every notice told, in order
};

// Saves or copies the subtree of run.root in the mode run.mode (the rest of
// run is filled in here). Progress is stepped through the passes and the
// read-back; its abort is asked in the out pass of a complete save and a
// copy. Questions are asked as the save needs them; each notice is told
// when it happens and kept in the outcome.
SaveOutcome RunSave(SaveRun& run, const Progress& progress, const SaveQuestions& questions);
