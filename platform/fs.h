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
  char16_t name[kMaxPath];  // the entry's name as stored
};

using FindHandle = void*;  // null: no enumeration
using FileHandle = void*;  // null: not open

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
  int (*RemoveFolder)(const char16_t* path);  // one empty folder; links are files: DeleteOneFile
  int (*DeleteOneFile)(const char16_t* path);    // one file or link
  int (*MoveOneFile)(const char16_t* from, const char16_t* to);         // one drive; never replaces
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
};

// The platform's own services, defined by the back end linked in.
extern const FileServices platformFileServices;
// The services in use; the core calls only through this.
extern const FileServices* fileServices;
