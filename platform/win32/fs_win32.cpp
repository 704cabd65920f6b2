// File services on Windows: the Win32 calls themselves. char16_t and wchar_t
// are both UTF-16 here, so strings cross the API boundary unchanged.
#include "platform/fs.h"

#include <windows.h>

#include <string>

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// A reparse point (junction, symbolic link) is never followed: it is
// reported without the directory bit, so the scan takes it for a file.
uint32_t Attributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) attributes &= ~DWORD{FILE_ATTRIBUTE_DIRECTORY};
  return attributes;
}

void Fill(const WIN32_FIND_DATAW& found, FindData* data) {
  data->attributes = Attributes(found.dwFileAttributes);
  static_assert(sizeof found.cFileName / sizeof found.cFileName[0] == kMaxPath);
  for (int i = 0; i < kMaxPath; ++i) data->name[i] = static_cast<char16_t>(found.cFileName[i]);
  data->name[kMaxPath - 1] = 0;
}

FindHandle Win32FindFirst(const char16_t* pattern, FindData* data) {
  if (!pattern || !data) return nullptr;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(pattern), &found);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  Fill(found, data);
  return search;
}

int Win32FindNext(FindHandle handle, FindData* data) {
  if (!handle || !data) return 0;
  WIN32_FIND_DATAW found;
  if (!FindNextFileW(handle, &found)) return 0;
  Fill(found, data);
  return 1;
}

void Win32FindClose(FindHandle handle) {
  if (handle) FindClose(handle);
}

uint32_t Win32GetAttributes(const char16_t* path) {
  if (!path) return kInvalidFileAttributes;
  const DWORD attributes = GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return kInvalidFileAttributes;
  return Attributes(attributes);
}

int Win32CreateFolder(const char16_t* path) {
  return path && CreateDirectoryW(Wide(path), nullptr) ? 1 : 0;
}

int Win32RemoveFolder(const char16_t* path) { return path && RemoveDirectoryW(Wide(path)) ? 1 : 0; }

// A link to a folder is a file to the core, but the system removes it as a folder.
int Win32DeleteFile(const char16_t* path) {
  if (!path) return 0;
  if (DeleteFileW(Wide(path))) return 1;
  const DWORD attributes = GetFileAttributesW(Wide(path));
  const DWORD linkedFolder = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & linkedFolder) == linkedFolder)
    return RemoveDirectoryW(Wide(path)) ? 1 : 0;
  return 0;
}

int Win32MoveFile(const char16_t* from, const char16_t* to) {
  return from && to && MoveFileW(Wide(from), Wide(to)) ? 1 : 0;
}

int Win32CopyFile(const char16_t* from, const char16_t* to) {
  return from && to && CopyFileW(Wide(from), Wide(to), TRUE) ? 1 : 0;
}

int Win32MoveFileReplace(const char16_t* from, const char16_t* to) {
  constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
  return from && to && MoveFileExW(Wide(from), Wide(to), flags) ? 1 : 0;
}

int Win32GetFreeSpace(const char16_t* path, uint64_t* available, uint64_t* total) {
  if (!path) return 0;
  ULARGE_INTEGER free{}, size{};
  if (!GetDiskFreeSpaceExW(Wide(path), &free, &size, nullptr)) return 0;
  if (available) *available = free.QuadPart;
  if (total) *total = size.QuadPart;
  return 1;
}

FileHandle Win32OpenRead(const char16_t* path) {
  if (!path) return nullptr;
  HANDLE file = CreateFileW(Wide(path), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

int Win32ReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
  if (got) *got = 0;
  if (!file || (!buffer && size > 0)) return 0;
  DWORD read = 0;
  if (!ReadFile(file, buffer, size, &read, nullptr)) return 0;
  if (got) *got = read;
  return 1;
}

int Win32SeekFile(FileHandle file, int64_t offset, int fromEnd) {
  if (!file) return 0;
  LONG high = static_cast<LONG>(offset >> 32);
  const LONG low = static_cast<LONG>(static_cast<uint32_t>(offset));
  SetLastError(NO_ERROR);
  const DWORD result = SetFilePointer(file, low, &high, fromEnd ? FILE_END : FILE_BEGIN);
  return result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR ? 0 : 1;
}

void Win32CloseFile(FileHandle file) {
  if (file) CloseHandle(file);
}

char16_t Win32Separator() { return u'\\'; }

// The E: form: exactly a letter and a colon.
int Win32IsDriveRoot(const char16_t* path) {
  return path && path[0] && path[1] == u':' && path[2] == 0 ? 1 : 0;
}

int Win32IsSystemDrive(const char16_t* path) {
  return path && lstrcmpiW(Wide(path), L"C:") == 0 ? 1 : 0;
}

// The drive of a path is its first two characters, compared without case.
int Win32SameDrive(const char16_t* a, const char16_t* b) {
  if (!a || !b) return 0;
  wchar_t first[3] = {};
  wchar_t second[3] = {};
  lstrcpynW(first, Wide(a), 3);
  lstrcpynW(second, Wide(b), 3);
  return lstrcmpiW(first, second) == 0 ? 1 : 0;
}

// Flushes every file below folder that can be opened for writing. A file
// that refuses writing (read-only) was closed by the copy that made it and
// is left to the system's own write-back.
bool FlushTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!FlushTree(path)) ok = false;
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) continue;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      ok = false;
      continue;
    }
    if (!FlushFileBuffers(file)) ok = false;
    CloseHandle(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return ok;
}

int Win32FlushToDisk(const char16_t* path) {
  if (!path) return 0;
  const DWORD attributes = GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FlushTree(Wide(path)) ? 1 : 0;
  if (attributes & FILE_ATTRIBUTE_READONLY) return 1;
  HANDLE file = CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const BOOL ok = FlushFileBuffers(file);
  CloseHandle(file);
  return ok ? 1 : 0;
}

}  // namespace

const FileServices platformFileServices = {
    Win32FindFirst,     Win32FindNext,       Win32FindClose,       Win32GetAttributes,
    Win32CreateFolder,  Win32RemoveFolder,   Win32DeleteFile,      Win32MoveFile,
    Win32CopyFile,      Win32MoveFileReplace, Win32GetFreeSpace,   Win32OpenRead,
    Win32ReadFile,      Win32SeekFile,       Win32CloseFile,       Win32Separator,
    Win32IsDriveRoot,   Win32IsSystemDrive,  Win32SameDrive,       Win32FlushToDisk,
};
