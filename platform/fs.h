// File services: exactly the file operations the core needs, each with the
// effect and the failure of the Win32 call it stands for. Replaceable at run
// time (fileServices), so tests can wrap it.
#pragma once
#include <cstdint>
#include "platform/text.h"

constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

struct FindData {
  uint32_t attributes;      // only kFileAttributeDirectory is meaningful
  char16_t name[kMaxName];  // the entry's name as stored
};

using FindHandle = void*;  // null: no enumeration
using FileHandle = void*;  // null: not open

// Why a call failed, as the caller can tell the user.
enum class FsError : int32_t {
  None = 0,     // the last call succeeded (or a listing simply ended)
  Exists,       // the destination exists, or a folder to remove is not empty
  NotFound,     // the path or one of its folders is missing
  NoSpace,      // the drive (or a quota, or a fixed-size root folder) is full
  ReadOnly,     // a read-only medium, a read-only entry, or access denied
  PathTooLong,  // beyond the system's limits or the back end's own: a name over
                // 255 units, a path of kMaxPath units or more
  Gone,         // the drive or device went away
  Other,
};

struct FsFailure {
  FsError reason;
  char16_t systemText[kMaxPath];  // the system's own message, cut to fit; empty for None
};

// FAT attribute bits, as Win32 numbers them.
constexpr uint32_t kAttributeReadOnly = 0x1;
constexpr uint32_t kAttributeHidden = 0x2;
constexpr uint32_t kAttributeSystem = 0x4;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr uint32_t kEntryAttributes =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive;

// What a save puts back on an entry it moved or recreated.
struct EntryInfo {
  int64_t modified;       // nanoseconds since 1970-01-01 UTC
  uint32_t attributes;    // kEntryAttributes bits only
  int32_t hasAttributes;  // 1 when the file system told them
  uint64_t size;          // bytes of a file, 0 for a folder: read, never applied
};

// How a folder's directory stores its entries, for working out before a
// save whether a folder can take its entries back: FAT keeps a short entry
// and one long-name slot per 13 units, exFAT a file and a stream entry and
// one name entry per 15 units, 32 bytes each.
enum class DirectoryFormat : int32_t { Unknown = 0, Fat, Exfat };
enum class ShortNames : int32_t {
  Never = 0,       // every name gets a long name (fusefat)
  UpperCase,       // an 8.3 name in upper case is stored alone (Linux vfat)
  UpperOrLowerCase,  // ... or one wholly in lower case (Windows)
};
struct DirectoryGeometry {
  DirectoryFormat format;
  uint32_t slotLimit;  // the 32-byte slots the folder can hold; 0 when not known
  int32_t fixedSize;   // 1: a FAT12/16 root, which never grows
  ShortNames shortNames;
  int32_t renamesFolders;  // 0: renaming a folder loses what it holds (fusefat)
  // A file moved between two folders of the drive keeps its modification
  // time (1), and its attribute bits (1): what it keeps needs no putting
  // back. Measured per driver; 0 where not known.
  int32_t movesKeepTime;
  int32_t movesKeepAttributes;
};

// The bytes of a file handed over a piece at a time, for one too large to
// hold whole: each call puts the next of them at data (at most size) and
// returns how many; 0 when none are left.
struct ByteSource {
  uint32_t (*read)(void* context, char* data, uint32_t size);
  void* context;
};

// Every call that can fail leaves, for the calling thread, the reason of its
// failure, or None when it succeeded (LastFailure reads it). FindNext leaves
// None when the listing ended, a reason when reading it failed. FindClose,
// CloseFile, LastFailure, Separator, IsDriveRoot, IsSystemDrive and SameDrive
// leave the reason as it was.
struct FileServices {
  // Enumeration of the folder named by pattern ("<folder><sep>*.*"): every
  // entry, "." and ".." included, in the order the folder stores them. A
  // link is never followed: it is reported without the directory bit.
  FindHandle (*FindFirst)(const char16_t* pattern, FindData* data);
  int (*FindNext)(FindHandle handle, FindData* data);
  void (*FindClose)(FindHandle handle);

  // kInvalidFileAttributes when nothing exists at path (a link is not followed).
  uint32_t (*GetAttributes)(const char16_t* path);
  int (*CreateFolder)(const char16_t* path);  // fails when anything exists there
  int (*CreateEmptyFile)(const char16_t* path);  // an empty file; fails when anything exists there
  // A new file holding size bytes; fails when anything exists there, and
  // returns once the bytes are on disk. A failed write may leave the file.
  int (*WriteNewFile)(const char16_t* path, const void* data, uint32_t size);
  // As WriteNewFile, the bytes read from source until it has none left.
  int (*WriteNewFileFrom)(const char16_t* path, const ByteSource* source);
  // As WriteNewFileFrom, for a file that a SettleEntries of its drive
  // follows before anything depends on it: where that settle writes the
  // file's bytes as well (POSIX, a kernel's own disk file system: syncfs),
  // they are left to it; elsewhere the bytes are on disk when it returns.
  int (*WriteNewFileFromBeforeSettle)(const char16_t* path, const ByteSource* source);
  int (*RemoveFolder)(const char16_t* path);  // one empty folder; links are files: DeleteOneFile
  int (*DeleteOneFile)(const char16_t* path);    // one file or link
  int (*MoveOneFile)(const char16_t* from, const char16_t* to);         // one drive; never replaces
  // MoveOneFile into a folder the caller made itself during its run and
  // alone writes to, where it knows that no entry of to's name (as the
  // drive compares names) can be: the caller's guarantee stands for the
  // check. Where the drive refuses to move without replacing in one call
  // (POSIX: FUSE drivers refuse RENAME_NOREPLACE), it then moves without
  // looking first, and an entry of that name would be replaced. Elsewhere
  // as MoveOneFile.
  int (*MoveIntoOwnFolder)(const char16_t* from, const char16_t* to);
  int (*CopyOneFile)(const char16_t* from, const char16_t* to);  // fails when to exists; not flushed
  // Replaces, may cross drives; across drives it returns once the data is on disk.
  int (*MoveFileReplace)(const char16_t* from, const char16_t* to);
  int (*QueryFreeSpace)(const char16_t* path, uint64_t* available, uint64_t* total);

  // Tag reading: opened for reading without sharing where the system can.
  FileHandle (*OpenRead)(const char16_t* path);
  int (*ReadFile)(FileHandle file, void* buffer, uint32_t size, uint32_t* got);
  int (*SeekFile)(FileHandle file, int64_t offset, int fromEnd);  // fails before the start
  void (*CloseFile)(FileHandle file);

  // Path and drive questions.
  char16_t (*Separator)();
  int (*IsDriveRoot)(const char16_t* path);    // Windows: the E: form; POSIX: a mount point
  int (*IsSystemDrive)(const char16_t* path);  // Windows: C:; POSIX: the file system of / or of the home folder
  int (*SameDrive)(const char16_t* a, const char16_t* b);

  // Everything written below path (a file or a folder) reaches the disk.
  int (*FlushToDisk)(const char16_t* path);
  // The changes to folders (entries made, moved, removed) on the drive
  // holding path reach the disk, in one go. Windows: where the system lets
  // a program flush the drive; removable drives write them through anyway.
  int (*SettleEntries)(const char16_t* path);

  // The reason this thread's last call failed; None when it succeeded.
  void (*LastFailure)(FsFailure* failure);

  // The drive holding path: does its file system keep entries in the order
  // they were written (FAT12/16/32, exFAT), and does its listing (FindFirst's)
  // show that order there. POSIX: where the driver lists its own order, the
  // listing is the order read from the device, when it can be read and holds
  // what the driver lists. 0 for file systems that do not or are not known;
  // the reason is None then, and set when path could not be examined.
  int (*KeepsWriteOrder)(const char16_t* path);
  int (*ListsWriteOrder)(const char16_t* path);

  // What a save restores on an entry; a link is not followed. Apply sets the
  // modification time, and the attributes too when info->hasAttributes and
  // the file system keeps them (else it sets the time alone and succeeds).
  // The time is kept to the file system's step (FAT: 2 s).
  int (*ReadEntryInfo)(const char16_t* path, EntryInfo* info);
  int (*ApplyEntryInfo)(const char16_t* path, const EntryInfo* info);

  // The allocation unit of the drive holding path.
  int (*ClusterSize)(const char16_t* path, uint32_t* bytes);

  // How the folder at path stores its entries. Succeeds with format Unknown
  // for file systems that are neither FAT nor exFAT.
  int (*DescribeDirectory)(const char16_t* path, DirectoryGeometry* geometry);
};

// The platform's own services, defined by the back end linked in.
extern const FileServices platformFileServices;
// The services in use; the core calls only through this.
extern const FileServices* fileServices;

// "None", "Exists", ...: for tests and logs; the messages users see are the app's.
const char16_t* FsErrorName(FsError reason);
