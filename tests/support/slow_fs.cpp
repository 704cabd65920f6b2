/*
 * Copies the file-services table in use, puts delaying functions over the entries that read the
 * drive, and points fileServices at the copy; entries left alone still hold the wrapped functions.
 * Each replacement sleeps on the caller's own thread and then forwards through wrapped. Opens also
 * pass a gate, where one mutex guards the held flag, the count of waiting opens and the list of
 * paths.
 */
#include "tests/support/slow_fs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/name_codec.h"

namespace {
const FileServices* wrapped = nullptr;
FileServices slow;
// Atomic because Wait reads it without gateMutex: a test can change the delay while another thread
// is in a call. A sleep already begun keeps its old length.
std::atomic<int64_t> delayMicroseconds{0};

std::mutex gateMutex;
std::condition_variable gateChanged;
bool held = false;
int waiting = 0;
std::vector<std::string> opened;

void Wait() {
  const int64_t delay = delayMicroseconds.load();
  if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
}

FileHandle SlowOpenRead(const char16_t* path) {
  Wait();
  {
    std::unique_lock<std::mutex> lock(gateMutex);
    // Recorded and counted under one lock before the gate is looked at, so a test that sees this
    // open in FileOpensWaiting() also finds its path in OpenedPaths().
    opened.push_back(EncodeName(path));
    ++waiting;
    // The wait gives up the mutex while it sleeps; otherwise ReleaseFileOpens could not get in to
    // clear held.
    gateChanged.wait(lock, [] { return !held; });
    --waiting;
  }
  // Outside the lock's scope, so a long open does not block the gate functions or other opens.
  return wrapped->OpenRead(path);
}
}  // namespace

void InstallSlowDrive(std::chrono::microseconds delay) {
  // Taken before fileServices is redirected; taken afterwards it would be &slow, and the
  // replacements would call themselves without end.
  wrapped = fileServices;
  slow = *fileServices;
  delayMicroseconds = delay.count();
  {
    std::lock_guard<std::mutex> lock(gateMutex);
    opened.clear();
  }
  slow.FindFirst = [](const char16_t* pattern, FindData* data) {
    Wait();
    return wrapped->FindFirst(pattern, data);
  };
  slow.GetAttributes = [](const char16_t* path) {
    Wait();
    return wrapped->GetAttributes(path);
  };
  slow.QueryFreeSpace = [](const char16_t* path, uint64_t* available, uint64_t* total) {
    Wait();
    return wrapped->QueryFreeSpace(path, available, total);
  };
  slow.OpenRead = SlowOpenRead;
  slow.ReadFile = [](FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
    Wait();
    return wrapped->ReadFile(file, buffer, size, got);
  };
  slow.SeekFile = [](FileHandle file, int64_t offset, int fromEnd) {
    Wait();
    return wrapped->SeekFile(file, offset, fromEnd);
  };
  slow.IsDriveRoot = [](const char16_t* path) {
    Wait();
    return wrapped->IsDriveRoot(path);
  };
  slow.IsSystemDrive = [](const char16_t* path) {
    Wait();
    return wrapped->IsSystemDrive(path);
  };
  slow.SameDrive = [](const char16_t* a, const char16_t* b) {
    Wait();
    return wrapped->SameDrive(a, b);
  };
  slow.KeepsWriteOrder = [](const char16_t* path) {
    Wait();
    return wrapped->KeepsWriteOrder(path);
  };
  slow.ListsWriteOrder = [](const char16_t* path) {
    Wait();
    return wrapped->ListsWriteOrder(path);
  };
  slow.ReadEntryInfo = [](const char16_t* path, EntryInfo* info) {
    Wait();
    return wrapped->ReadEntryInfo(path, info);
  };
  slow.ClusterSize = [](const char16_t* path, uint32_t* bytes) {
    Wait();
    return wrapped->ClusterSize(path, bytes);
  };
  slow.DescribeDirectory = [](const char16_t* path, DirectoryGeometry* geometry) {
    Wait();
    return wrapped->DescribeDirectory(path, geometry);
  };
  // Switched last, when the replacements are in place.
  fileServices = &slow;
}

void RemoveSlowDrive() {
  fileServices = wrapped;
  wrapped = nullptr;
}

void SetSlowDriveDelay(std::chrono::microseconds delay) { delayMicroseconds = delay.count(); }

void HoldFileOpens() {
  std::lock_guard<std::mutex> lock(gateMutex);
  held = true;
}

void ReleaseFileOpens() {
  std::lock_guard<std::mutex> lock(gateMutex);
  held = false;
  // Several threads may be waiting in SlowOpenRead, and one release lets them all through.
  gateChanged.notify_all();
}

int FileOpensWaiting() {
  std::lock_guard<std::mutex> lock(gateMutex);
  return waiting;
}

std::vector<std::string> OpenedPaths() {
  std::lock_guard<std::mutex> lock(gateMutex);
  return opened;
}
