// File services on Windows: the Win32 calls themselves. char16_t and wchar_t
// are both UTF-16 here, so strings cross the API boundary unchanged.
#include "platform/fs.h"

#include "platform/win32/fs_win32.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// From this length on a path goes to the system in its long form: MAX_PATH
// less the 12 units CreateDirectoryW keeps for an 8.3 name.
constexpr std::size_t kLongFormFrom = MAX_PATH - 12;

// The form of a path that the system takes beyond MAX_PATH: \\?\ before a
// drive path, \\?\UNC\ for a share, every separator a backslash (that form
// takes no other). A shorter path, a relative one or one in that form
// already goes as it is.
std::wstring LongForm(std::wstring text) {
  if (text.size() < kLongFormFrom || text.rfind(L"\\\\?\\", 0) == 0) return text;
  for (wchar_t& unit : text)
    if (unit == L'/') unit = L'\\';
  if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return text;
}

std::wstring SystemPath(const char16_t* path) { return LongForm(Wide(path)); }

// The longest leading part of path that ends at a separator and is shorter
// than MAX_PATH: what the volume calls, which want no long form, are given
// (a volume is never mounted that deep).
std::wstring ShortLead(const char16_t* path) {
  std::wstring text = Wide(path);
  if (text.size() < MAX_PATH) return text;
  const std::size_t cut = text.find_last_of(L"\\/", MAX_PATH - 2);
  return cut == std::wstring::npos ? text : text.substr(0, cut + 1);
}

// ----- failure reasons -----

struct Failure {
  FsError reason;
  DWORD code;  // GetLastError
};
// One record per thread, so a thread asking for the reason sees the outcome of its own calls and
// not another worker's.
thread_local Failure lastFailure{FsError::None, 0};

// Codes that mingw-w64's headers lack.
constexpr DWORD kErrorNoSuchDevice = 433;
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// Folds many system codes into the few reasons callers tell apart. The raw code is stored beside
// the reason, because Win32LastFailure needs it for the message text.
FsError ReasonOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY: return FsError::Exists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:  // a folder was asked for and a file is there
    case ERROR_BAD_NETPATH: return FsError::NotFound;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
    case ERROR_CANNOT_MAKE:  // FAT12/16's fixed root folder is full
      return FsError::NoSpace;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_READ_ONLY: return FsError::ReadOnly;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW: return FsError::PathTooLong;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case kErrorNoSuchDevice:
    case ERROR_NO_MEDIA_IN_DRIVE: return FsError::Gone;
    default: return FsError::Other;
  }
}

// Returns 0, the services' failure value, so a caller can record and return in one statement.
// Functions that return a pointer or a bool use the comma operator to give their own value
// instead.
int FailWith(DWORD code) {
  lastFailure = {ReasonOf(code), code};
  return 0;
}

// Must run before another system call can replace the thread's error code. Where a handle has to
// be closed first, the services save the code and use FailWith.
int Fail() { return FailWith(GetLastError()); }

// Clears the reason left by an earlier call, so that a success is not followed by a stale failure.
int Succeed() {
  lastFailure = {FsError::None, 0};
  return 1;
}

int Report(BOOL ok) { return ok ? Succeed() : Fail(); }

// The back end's own limit: kMaxPath units, terminator included (the long
// form reaches past MAX_PATH).
bool Fits(const char16_t* path) {
  for (int i = 0; i < kMaxPath; ++i)
    if (!path[i]) return true;
  return false;
}

// A path argument that can be handed on; otherwise the reason is left.
bool Usable(const char16_t* path) {
  if (!path) return FailWith(ERROR_INVALID_PARAMETER), false;
  if (!Fits(path)) return FailWith(ERROR_FILENAME_EXCED_RANGE), false;
  return true;
}

// Describes the calling thread's last recorded outcome. After a success the text is empty; if the
// system has no message for the code, the text is the number, as in "error 433".
void Win32LastFailure(FsFailure* failure) {
  if (!failure) return;
  const Failure last = lastFailure;
  failure->reason = last.reason;
  failure->systemText[0] = 0;
  if (last.reason == FsError::None) return;
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer through this argument,
  // hence the cast and the LocalFree below. IGNORE_INSERTS is needed because no values are passed
  // for placeholders in the message.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, last.code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length && text ? std::wstring(text, length)
                                        : L"error " + std::to_wstring(last.code);
  if (text) LocalFree(text);
  // System messages usually end in a line break, which is taken off along with trailing blanks.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  std::size_t units = message.size() < kMaxPath - 1 ? message.size() : kMaxPath - 1;
  // A cut must not split a surrogate pair. If unit 258 of a longer message is a high surrogate,
  // 258 units are kept instead of 259.
  if (units < message.size() && units > 0 && IS_HIGH_SURROGATE(message[units - 1])) --units;
  for (std::size_t i = 0; i < units; ++i) failure->systemText[i] = static_cast<char16_t>(message[i]);
  failure->systemText[units] = 0;
}

// ----- enumeration and single-entry changes -----

// A reparse point (junction, symbolic link) is never followed: it is
// reported without the directory bit, so the scan takes it for a file.
uint32_t Attributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) attributes &= ~DWORD{FILE_ATTRIBUTE_DIRECTORY};
  return attributes;
}

void Fill(const WIN32_FIND_DATAW& found, FindData* data) {
  data->attributes = Attributes(found.dwFileAttributes);
  // A name holds at most 255 units, so it fits kMaxName.
  for (int i = 0; i < kMaxName; ++i) data->name[i] = static_cast<char16_t>(found.cFileName[i]);
  data->name[kMaxName - 1] = 0;
}

FindHandle Win32FindFirst(const char16_t* pattern, FindData* data) {
  if (!Usable(pattern)) return nullptr;
  if (!data) return FailWith(ERROR_INVALID_PARAMETER), nullptr;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(SystemPath(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Fail(), nullptr;
  Fill(found, data);
  Succeed();
  return search;
}

// Returns 0 both at the end of the listing and on failure. Win32LastFailure tells them apart: the
// reason is None at the end.
int Win32FindNext(FindHandle handle, FindData* data) {
  if (!handle || !data) return FailWith(ERROR_INVALID_PARAMETER);
  WIN32_FIND_DATAW found;
  if (!FindNextFileW(handle, &found)) {
    const DWORD code = GetLastError();
    if (code == ERROR_NO_MORE_FILES) Succeed();  // the end of the listing, not a failure
    else FailWith(code);
    return 0;
  }
  Fill(found, data);
  return Succeed();
}

// Leaves the recorded outcome alone, so a listing can be closed before the reason for its end is
// asked for.
void Win32FindClose(FindHandle handle) {
  if (handle) FindClose(handle);
}

uint32_t Win32GetAttributes(const char16_t* path) {
  if (!Usable(path)) return kInvalidFileAttributes;
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(), kInvalidFileAttributes;
  Succeed();
  return Attributes(attributes);
}

int Win32CreateFolder(const char16_t* path) {
  return Usable(path) ? Report(CreateDirectoryW(SystemPath(path).c_str(), nullptr)) : 0;
}

int Win32CreateEmptyFile(const char16_t* path) {
  if (!Usable(path)) return 0;
  HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Report(FALSE);
  CloseHandle(file);
  return Succeed();
}

bool WriteAll(HANDLE file, const char* data, uint32_t size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// A new file holding what fill writes to it, on disk when it returns.
template <typename Fill>
int WriteNew(const char16_t* path, Fill fill) {
  HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Report(FALSE);
  const BOOL ok = fill(file) && FlushFileBuffers(file);
  const DWORD code = GetLastError();
  CloseHandle(file);
  return ok ? Succeed() : FailWith(code);
}

int Win32WriteNewFile(const char16_t* path, const void* data, uint32_t size) {
  if (!Usable(path) || (!data && size > 0)) return 0;
  return WriteNew(path, [&](HANDLE file) { return WriteAll(file, static_cast<const char*>(data), size); });
}

int Win32WriteNewFileFrom(const char16_t* path, const ByteSource* source) {
  if (!Usable(path)) return 0;
  return WriteNew(path, [&](HANDLE file) {
    std::vector<char> piece(64 * 1024);
    for (uint32_t size; (size = source->read(source->context, piece.data(), static_cast<uint32_t>(piece.size()))) > 0;)
      if (!WriteAll(file, piece.data(), size)) return false;
    return true;
  });
}

int Win32RemoveFolder(const char16_t* path) {
  return Usable(path) ? Report(RemoveDirectoryW(SystemPath(path).c_str())) : 0;
}

// A link to a folder is a file to the core, but the system removes it as a folder.
int Win32DeleteFile(const char16_t* path) {
  if (!Usable(path)) return 0;
  if (DeleteFileW(SystemPath(path).c_str())) return Succeed();
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  const DWORD linkedFolder = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & linkedFolder) == linkedFolder)
    return Report(RemoveDirectoryW(SystemPath(path).c_str()));
  return FailWith(code);
}

int Win32MoveFile(const char16_t* from, const char16_t* to) {
  return Usable(from) && Usable(to) ? Report(MoveFileW(SystemPath(from).c_str(), SystemPath(to).c_str())) : 0;
}

int Win32CopyFile(const char16_t* from, const char16_t* to) {
  return Usable(from) && Usable(to) ? Report(CopyFileW(SystemPath(from).c_str(), SystemPath(to).c_str(), TRUE)) : 0;
}

int Win32MoveFileReplace(const char16_t* from, const char16_t* to) {
  constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
  return Usable(from) && Usable(to) ? Report(MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), flags)) : 0;
}

int Win32GetFreeSpace(const char16_t* path, uint64_t* available, uint64_t* total) {
  if (!Usable(path)) return 0;
  ULARGE_INTEGER free{}, size{};
  if (!GetDiskFreeSpaceExW(ShortLead(path).c_str(), &free, &size, nullptr)) return Fail();
  if (available) *available = free.QuadPart;
  if (total) *total = size.QuadPart;
  return Succeed();
}

// ----- reading -----

FileHandle Win32OpenRead(const char16_t* path) {
  if (!Usable(path)) return nullptr;
  HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(), nullptr;
  Succeed();
  return file;
}

int Win32ReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
  // Zeroed first, so a failed read never leaves an old count behind. At the end of the file the
  // call succeeds with a count of 0.
  if (got) *got = 0;
  if (!file) return FailWith(ERROR_INVALID_HANDLE);
  if (!buffer && size > 0) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD read = 0;
  if (!ReadFile(file, buffer, size, &read, nullptr)) return Fail();
  if (got) *got = read;
  return Succeed();
}

int Win32SeekFile(FileHandle file, int64_t offset, int fromEnd) {
  if (!file) return FailWith(ERROR_INVALID_HANDLE);
  // The signed offset is split into halves that keep its sign: -1 from the end becomes high -1 and
  // low -1.
  LONG high = static_cast<LONG>(offset >> 32);
  const LONG low = static_cast<LONG>(static_cast<uint32_t>(offset));
  // INVALID_SET_FILE_POINTER, 0xFFFFFFFF, is also the low half of valid positions such as
  // 4294967295. Only the error code tells the two apart, so it is cleared before the call.
  SetLastError(NO_ERROR);
  const DWORD result = SetFilePointer(file, low, &high, fromEnd ? FILE_END : FILE_BEGIN);
  if (result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return Fail();
  return Succeed();
}

void Win32CloseFile(FileHandle file) {
  if (file) CloseHandle(file);
}

// ----- path and drive questions -----

char16_t Win32Separator() { return u'\\'; }

// The E: form: exactly a letter and a colon.
int Win32IsDriveRoot(const char16_t* path) {
  // "E:" passes; "E:\" and "E" do not. The tests run left to right, so nothing past the terminator
  // is read.
  return path && path[0] && path[1] == u':' && path[2] == 0 ? 1 : 0;
}

int Win32IsSystemDrive(const char16_t* path) {
  // The whole string is compared, so "c:" matches and "C:\Windows" does not.
  return path && lstrcmpiW(Wide(path), L"C:") == 0 ? 1 : 0;
}

// The drive of a path is its first two characters, compared without case.
int Win32SameDrive(const char16_t* a, const char16_t* b) {
  if (!a || !b) return 0;
  wchar_t first[3] = {};
  wchar_t second[3] = {};
  // The limit of 3 includes the terminator, so two characters are copied: "E:\Music" and
  // "e:\Video" are compared as "E:" and "e:" and match.
  lstrcpynW(first, Wide(a), 3);
  lstrcpynW(second, Wide(b), 3);
  return lstrcmpiW(first, second) == 0 ? 1 : 0;
}

// The root of the volume holding path ("E:\"), for the volume calls that
// want one; the E: form names the drive itself.
bool VolumeRoot(const char16_t* path, wchar_t (&root)[MAX_PATH + 1]) {
  std::wstring given = ShortLead(path);
  if (given.size() == 2 && given[1] == L':') given += L'\\';
  return GetVolumePathNameW(given.c_str(), root, MAX_PATH + 1) != 0;
}

// The file-system name of the volume holding path ("FAT32", "NTFS", ...).
bool FileSystemName(const char16_t* path, wchar_t (&name)[MAX_PATH + 1]) {
  wchar_t root[MAX_PATH + 1];
  return VolumeRoot(path, root) &&
         GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1);
}

// FAT and exFAT keep and list the order written, on Windows's own drivers.
int Win32WriteOrder(const char16_t* path) {
  if (!Usable(path)) return 0;
  wchar_t name[MAX_PATH + 1];
  // A result of 0 can mean failure or a file system that is not in the list. The Succeed call
  // below lets Win32LastFailure tell them apart.
  if (!FileSystemName(path, name)) return Fail();
  Succeed();
  return KeepsWriteOrderByName(reinterpret_cast<const char16_t*>(name));
}

int Win32ClusterSize(const char16_t* path, uint32_t* bytes) {
  if (!Usable(path)) return 0;
  if (!bytes) return FailWith(ERROR_INVALID_PARAMETER);
  wchar_t root[MAX_PATH + 1];
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  // The volume call wants a root, so the path is reduced to one first. The product is the cluster
  // size: 64 sectors of 512 bytes give 32768. On failure the output stays untouched.
  if (!VolumeRoot(path, root) ||
      !GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return Fail();
  *bytes = sectorsPerCluster * bytesPerSector;
  return Succeed();
}

// ----- how a directory stores its entries -----

constexpr uint32_t kFatFolderSlots = 65536;
constexpr uint32_t kExfatFolderSlots = 8u << 20;
constexpr uint32_t kUsualFatRootEntries = 512;  // what Windows and most devices format a FAT16 root with

// A FAT12/16 root's entries from the volume's boot sector; the usual number
// where the volume cannot be opened (it takes an administrator on some systems).
uint32_t FixedRootEntries(const wchar_t* root) {
  if (lstrlenW(root) < 2 || root[1] != L':') return kUsualFatRootEntries;
  const wchar_t device[] = {L'\\', L'\\', L'.', L'\\', root[0], L':', 0};
  HANDLE volume = CreateFileW(device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  if (volume == INVALID_HANDLE_VALUE) return kUsualFatRootEntries;
  unsigned char sector[4096];
  DWORD got = 0;
  const bool read = ReadFile(volume, sector, sizeof sector, &got, nullptr) && got >= 512;
  CloseHandle(volume);
  if (!read || sector[510] != 0x55 || sector[511] != 0xAA) return kUsualFatRootEntries;
  const uint32_t entries = sector[17] | (sector[18] << 8);
  return entries > 0 ? entries : kUsualFatRootEntries;
}

int Win32DescribeDirectory(const char16_t* path, DirectoryGeometry* geometry) {
  if (!Usable(path)) return 0;
  if (!geometry) return FailWith(ERROR_INVALID_PARAMETER);
  *geometry = DirectoryGeometry{DirectoryFormat::Unknown, 0, 0, ShortNames::UpperOrLowerCase, 1, 0, 0};
  wchar_t root[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (!VolumeRoot(path, root) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1))
    return Fail();
  if (lstrcmpiW(name, L"exFAT") == 0) {
    *geometry = DirectoryGeometry{DirectoryFormat::Exfat, kExfatFolderSlots, 0, ShortNames::UpperOrLowerCase, 1, 0, 0};
    return Succeed();
  }
  if (!KeepsWriteOrderByName(reinterpret_cast<const char16_t*>(name))) return Succeed();
  geometry->format = DirectoryFormat::Fat;
  geometry->slotLimit = kFatFolderSlots;
  std::wstring given = Wide(path);
  if (given.size() == 2 && given[1] == L':') given += L'\\';
  if (given.back() != L'\\') given += L'\\';
  const bool isRoot = lstrcmpiW(given.c_str(), root) == 0;
  if (isRoot && lstrcmpiW(name, L"FAT32") != 0) {
    geometry->slotLimit = FixedRootEntries(root);
    geometry->fixedSize = 1;
  }
  return Succeed();
}

// ----- entry information -----

constexpr int64_t kFileTimeAt1970 = 116444736000000000;  // 100 ns units since 1601

// Joins the two halves, moves the origin from 1601 to 1970 and scales from 100 ns to 1 ns. A time
// one unit after the start of 1970 gives 100; earlier times are negative.
int64_t Nanoseconds(const FILETIME& time) {
  const int64_t units = (int64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (units - kFileTimeAt1970) * 100;
}

bool FileTimeOf(int64_t nanoseconds, FILETIME* time) {
  int64_t units = nanoseconds / 100;
  // Division truncates towards zero, so a negative remainder needs one more step down: -150 ns
  // gives -1, then -2, which is -200 ns.
  if (nanoseconds % 100 < 0) --units;  // towards the past, as the POSIX back end
  // A time before 1601 has no FILETIME, so it is refused before the conversion to unsigned.
  if (units < -kFileTimeAt1970) return false;
  const uint64_t value = uint64_t(units + kFileTimeAt1970);
  time->dwLowDateTime = static_cast<DWORD>(value);
  time->dwHighDateTime = static_cast<DWORD>(value >> 32);
  return true;
}

int Win32ReadEntryInfo(const char16_t* path, EntryInfo* info) {
  if (!Usable(path)) return 0;
  if (!info) return FailWith(ERROR_INVALID_PARAMETER);
  WIN32_FILE_ATTRIBUTE_DATA data;  // a link's own, not its target's
  if (!GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) return Fail();
  info->modified = Nanoseconds(data.ftLastWriteTime);
  info->attributes = data.dwFileAttributes & kEntryAttributes;
  info->hasAttributes = 1;
  info->size = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? 0
                   : (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return Succeed();
}

// Sets the last-write time of the entry itself (a folder, or a link, too).
bool SetWriteTime(const char16_t* path, const FILETIME& time) {
  HANDLE entry = CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
  if (entry == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = SetFileTime(entry, nullptr, nullptr, &time);
  const DWORD code = GetLastError();
  CloseHandle(entry);
  SetLastError(code);
  return ok != 0;
}

// The bits SetFileAttributesW takes besides the four of EntryInfo; kept as they are.
constexpr DWORD kOtherSettable = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                 FILE_ATTRIBUTE_TEMPORARY;

bool SetAttributes(const char16_t* path, DWORD attributes) {
  return SetFileAttributesW(SystemPath(path).c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
}

// The time first: a read-only entry may refuse it, so the read-only bit is
// lifted for it when it does, and set (again) only afterwards.
int Win32ApplyEntryInfo(const char16_t* path, const EntryInfo* info) {
  if (!Usable(path)) return 0;
  FILETIME time;
  if (!info || !FileTimeOf(info->modified, &time)) return FailWith(ERROR_INVALID_PARAMETER);
  const DWORD current = GetFileAttributesW(SystemPath(path).c_str());
  if (current == INVALID_FILE_ATTRIBUTES) return Fail();
  const DWORD kept = current & (kEntryAttributes | kOtherSettable);
  const DWORD wanted =
      info->hasAttributes ? (kept & ~kEntryAttributes) | (info->attributes & kEntryAttributes) : kept;
  bool lifted = false;
  if (!SetWriteTime(path, time)) {
    const DWORD code = GetLastError();
    if (code != ERROR_ACCESS_DENIED || !(current & FILE_ATTRIBUTE_READONLY)) return FailWith(code);
    if (!SetAttributes(path, kept & ~DWORD{FILE_ATTRIBUTE_READONLY})) return Fail();
    lifted = true;
    if (!SetWriteTime(path, time)) {
      const DWORD again = GetLastError();
      SetAttributes(path, kept);
      return FailWith(again);
    }
  }
  if (wanted == kept && !lifted) return Succeed();
  return Report(SetAttributes(path, wanted));
}

// ----- flushing -----

// Flushes every file below folder that can be opened for writing. A file
// that refuses writing (read-only) was closed by the copy that made it and
// is left to the system's own write-back. The first failure's code goes to
// error.
bool FlushTree(const std::wstring& folder, DWORD* error) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(LongForm(folder + L"\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (!*error) *error = GetLastError();
    return false;
  }
  bool ok = true;
  const auto failed = [&ok, error] {
    if (!*error) *error = GetLastError();
    ok = false;
  };
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!FlushTree(path, error)) ok = false;
      continue;
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) continue;
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      failed();
      continue;
    }
    if (!FlushFileBuffers(file)) failed();
    CloseHandle(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return ok;
}

int Win32SettleEntries(const char16_t* path) {
  if (!Usable(path)) return 0;
  wchar_t volume[kMaxPath + 1];
  if (!GetVolumePathNameW(ShortLead(path).c_str(), volume, kMaxPath + 1)) return Fail();
  HANDLE root = CreateFileW(volume, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (root == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_ACCESS_DENIED ? Succeed() : FailWith(code);
  }
  const BOOL ok = FlushFileBuffers(root);
  const DWORD code = GetLastError();
  CloseHandle(root);
  return ok || code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION ? Succeed() : FailWith(code);
}

int Win32FlushToDisk(const char16_t* path) {
  if (!Usable(path)) return 0;
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    DWORD error = 0;
    return FlushTree(Wide(path), &error) ? Succeed() : FailWith(error);
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) return Succeed();
  HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail();
  const BOOL ok = FlushFileBuffers(file);
  const DWORD code = GetLastError();
  CloseHandle(file);
  return ok ? Succeed() : FailWith(code);
}

}  // namespace

// Compares without case, so "fat32" counts as "FAT32"; "NTFS" and null give 0.
int KeepsWriteOrderByName(const char16_t* fileSystemName) {
  if (!fileSystemName) return 0;
  for (const wchar_t* name : {L"FAT", L"FAT12", L"FAT16", L"FAT32", L"exFAT"})
    if (lstrcmpiW(Wide(fileSystemName), name) == 0) return 1;
  return 0;
}

const FileServices platformFileServices = {
    .FindFirst = Win32FindFirst,
    .FindNext = Win32FindNext,
    .FindClose = Win32FindClose,
    .GetAttributes = Win32GetAttributes,
    .CreateFolder = Win32CreateFolder,
    .CreateEmptyFile = Win32CreateEmptyFile,
    .WriteNewFile = Win32WriteNewFile,
    .WriteNewFileFrom = Win32WriteNewFileFrom,
    .WriteNewFileFromBeforeSettle = Win32WriteNewFileFrom,  // a drive's flush may be refused: the file's own
    .RemoveFolder = Win32RemoveFolder,
    .DeleteOneFile = Win32DeleteFile,
    .MoveOneFile = Win32MoveFile,
    .MoveIntoOwnFolder = Win32MoveFile,  // never replaces, in one call, on every drive
    .CopyOneFile = Win32CopyFile,
    .MoveFileReplace = Win32MoveFileReplace,
    .QueryFreeSpace = Win32GetFreeSpace,
    .OpenRead = Win32OpenRead,
    .ReadFile = Win32ReadFile,
    .SeekFile = Win32SeekFile,
    .CloseFile = Win32CloseFile,
    .Separator = Win32Separator,
    .IsDriveRoot = Win32IsDriveRoot,
    .IsSystemDrive = Win32IsSystemDrive,
    .SameDrive = Win32SameDrive,
    .FlushToDisk = Win32FlushToDisk,
    .SettleEntries = Win32SettleEntries,
    .LastFailure = Win32LastFailure,
    .KeepsWriteOrder = Win32WriteOrder,
    .ListsWriteOrder = Win32WriteOrder,
    .ReadEntryInfo = Win32ReadEntryInfo,
    .ApplyEntryInfo = Win32ApplyEntryInfo,
    .ClusterSize = Win32ClusterSize,
    .DescribeDirectory = Win32DescribeDirectory,
};
