/*
 * Puts a table of wrappers in front of the current file services so that a chosen call can be made
 * to fail. A wrapper that can fail counts its call, then either returns its failure value without
 * calling on or hands the call to the wrapped table. Two kinds of countdown decide: one for each
 * operation, and one shared by the operations that change the disk. Counts and countdowns are
 * shared by all threads, while the outcome of the last call is kept per thread for
 * FaultLastFailure. Installing clears every count and armed fault, so faults are armed after it.
 */
#include "tests/support/fault_fs.h"

#include <atomic>

namespace {

// Sizes the arrays below, which are indexed by the operation's number.
constexpr int kOperations = static_cast<int>(FsOperation::Count);

// A plain pointer, unlike the counters, so install and remove only while no other thread is making
// file calls.
const FileServices* wrapped = nullptr;  // non-null while installed
std::atomic<int> callCounts[kOperations];
std::atomic<int> callsToFault[kOperations];  // countdown to the failing call; 0: disarmed
std::atomic<FsError> reasonOf[kOperations];   // what the armed fault leaves
std::atomic<int> changingCalls{0};
std::atomic<int> changingCallsToFault{0};
std::atomic<FsError> changingReason{FsError::NoSpace};

// The calling thread's last call: failed here (with reason), or handed on
// (the wrapped services keep its reason).
struct Injected {
  bool failed;
  FsError reason;
};
// Per thread, so that a thread asking for a reason gets that of its own call and not of one made
// meanwhile elsewhere.
thread_local Injected injected{false, FsError::None};

// Only picks the default reason in FailCall. Which calls use the shared countdown depends on the
// wrapper calling ChangingFails, so a new changing operation has to be added in both places.
bool IsChanging(FsOperation op) {
  return op == FsOperation::CreateFolder || op == FsOperation::RemoveFolder ||
         op == FsOperation::DeleteOneFile || op == FsOperation::MoveOneFile ||
         op == FsOperation::MoveIntoOwnFolder ||
         op == FsOperation::CopyOneFile || op == FsOperation::MoveFileReplace ||
         op == FsOperation::CreateEmptyFile || op == FsOperation::WriteNewFile;
}

// Counts one call down; true for the call the countdown was armed for.
bool CountDown(std::atomic<int>& remaining) {
  int left = remaining.load();
  // A failed exchange reloads left, so the loop goes on with the current value. Armed with 3,
  // three calls see 3, 2 and 1, and only the last returns true. After that the countdown stays at
  // 0, so a fault fires once, and two threads can't both take the 1.
  while (left > 0 && !remaining.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

// Counts a call of op; true when it is to fail.
bool Fails(FsOperation op) {
  int index = static_cast<int>(op);
  callCounts[index].fetch_add(1);
  const bool fails = CountDown(callsToFault[index]);
  // Written for a passing call too, so an earlier injected failure does not outlast the next
  // counted call.
  injected = {fails, fails ? reasonOf[index].load() : FsError::None};
  return fails;
}

bool ChangingFails(FsOperation op) {
  bool own = Fails(op);
  changingCalls.fetch_add(1);
  // Counted down even when the operation's own fault has fired. With MoveOneFile armed at 1 and
  // the shared countdown at 2, the first move fails and still uses up one of the two, so the next
  // changing call fails as well.
  bool any = CountDown(changingCallsToFault);
  if (any && !own) injected = {true, changingReason.load()};  // the operation's own reason first
  return own || any;
}

FindHandle FaultFindFirst(const char16_t* pattern, FindData* data) {
  if (Fails(FsOperation::FindFirst)) return nullptr;
  return wrapped->FindFirst(pattern, data);
}

int FaultFindNext(FindHandle handle, FindData* data) {
  // The handle is not closed by an injected failure; the caller still has to close it.
  if (Fails(FsOperation::FindNext)) return 0;
  return wrapped->FindNext(handle, data);
}

void FaultFindClose(FindHandle handle) {
  // Counted, but no countdown is looked at, so a fault armed for FindClose does not fire. The
  // thread's last outcome is left alone too: a caller can close its handle and then still ask why
  // the call before failed.
  callCounts[static_cast<int>(FsOperation::FindClose)].fetch_add(1);
  wrapped->FindClose(handle);  // always releases
}

uint32_t FaultGetAttributes(const char16_t* path) {
  if (Fails(FsOperation::GetAttributes)) return kInvalidFileAttributes;
  return wrapped->GetAttributes(path);
}

int FaultCreateFolder(const char16_t* path) {
  // The wrapped service is not called on a fault, so a failed change leaves the disk as it was.
  // The other changing wrappers do the same.
  if (ChangingFails(FsOperation::CreateFolder)) return 0;
  return wrapped->CreateFolder(path);
}

int FaultCreateEmptyFile(const char16_t* path) {
  if (ChangingFails(FsOperation::CreateEmptyFile)) return 0;
  return wrapped->CreateEmptyFile(path);
}

int FaultWriteNewFile(const char16_t* path, const void* data, uint32_t size) {
  if (ChangingFails(FsOperation::WriteNewFile)) return 0;
  return wrapped->WriteNewFile(path, data, size);
}

int FaultWriteNewFileFrom(const char16_t* path, const ByteSource* source) {
  // All three ways of writing a new file count as WriteNewFile, so the k-th call is counted across
  // them together.
  if (ChangingFails(FsOperation::WriteNewFile)) return 0;
  return wrapped->WriteNewFileFrom(path, source);
}

int FaultWriteNewFileFromBeforeSettle(const char16_t* path, const ByteSource* source) {
  if (ChangingFails(FsOperation::WriteNewFile)) return 0;
  return wrapped->WriteNewFileFromBeforeSettle(path, source);
}

int FaultRemoveFolder(const char16_t* path) {
  if (ChangingFails(FsOperation::RemoveFolder)) return 0;
  return wrapped->RemoveFolder(path);
}

int FaultDeleteFile(const char16_t* path) {
  if (ChangingFails(FsOperation::DeleteOneFile)) return 0;
  return wrapped->DeleteOneFile(path);
}

int FaultMoveFile(const char16_t* from, const char16_t* to) {
  if (ChangingFails(FsOperation::MoveOneFile)) return 0;
  return wrapped->MoveOneFile(from, to);
}

int FaultMoveIntoOwnFolder(const char16_t* from, const char16_t* to) {
  if (ChangingFails(FsOperation::MoveIntoOwnFolder)) return 0;
  return wrapped->MoveIntoOwnFolder(from, to);
}

int FaultCopyFile(const char16_t* from, const char16_t* to) {
  if (ChangingFails(FsOperation::CopyOneFile)) return 0;
  return wrapped->CopyOneFile(from, to);
}

int FaultMoveFileReplace(const char16_t* from, const char16_t* to) {
  if (ChangingFails(FsOperation::MoveFileReplace)) return 0;
  return wrapped->MoveFileReplace(from, to);
}

int FaultGetFreeSpace(const char16_t* path, uint64_t* available, uint64_t* total) {
  // The outputs are left untouched on a fault, so the caller must go by the return value.
  if (Fails(FsOperation::QueryFreeSpace)) return 0;
  return wrapped->QueryFreeSpace(path, available, total);
}

FileHandle FaultOpenRead(const char16_t* path) {
  if (Fails(FsOperation::OpenRead)) return nullptr;
  return wrapped->OpenRead(path);
}

int FaultReadFile(FileHandle file, void* buffer, uint32_t size, uint32_t* got) {
  if (Fails(FsOperation::ReadFile)) {
    // A caller that looks at the count must not find an old value there.
    if (got) *got = 0;
    return 0;
  }
  return wrapped->ReadFile(file, buffer, size, got);
}

int FaultSeekFile(FileHandle file, int64_t offset, int fromEnd) {
  if (Fails(FsOperation::SeekFile)) return 0;
  return wrapped->SeekFile(file, offset, fromEnd);
}

void FaultCloseFile(FileHandle file) {
  callCounts[static_cast<int>(FsOperation::CloseFile)].fetch_add(1);
  wrapped->CloseFile(file);  // always releases
}

// These four are handed on with no count and no fault. They also leave the last outcome alone, so
// one of them called after a failure does not hide its reason.
char16_t FaultSeparator() { return wrapped->Separator(); }
int FaultIsDriveRoot(const char16_t* path) { return wrapped->IsDriveRoot(path); }
int FaultIsSystemDrive(const char16_t* path) { return wrapped->IsSystemDrive(path); }
int FaultSameDrive(const char16_t* a, const char16_t* b) { return wrapped->SameDrive(a, b); }

int FaultFlushToDisk(const char16_t* path) {
  if (Fails(FsOperation::FlushToDisk)) return 0;
  return wrapped->FlushToDisk(path);
}

int FaultSettleEntries(const char16_t* path) {
  if (Fails(FsOperation::SettleEntries)) return 0;
  return wrapped->SettleEntries(path);
}

void FaultLastFailure(FsFailure* failure) {
  if (!failure) return;
  // The wrapped services did not see an injected call, so their answer would be about some earlier
  // one.
  if (injected.failed) {
    failure->reason = injected.reason;
    // Arming with FsError::None gives a failure that tells neither a reason nor a text.
    CopyText(failure->systemText, kMaxPath, injected.reason == FsError::None ? u"" : u"injected fault");
  } else if (wrapped->LastFailure) {
    wrapped->LastFailure(failure);
  } else {
    // The wrapped table may leave LastFailure null; the caller still gets a filled-in answer.
    failure->reason = FsError::Other;
    CopyText(failure->systemText, kMaxPath, u"the wrapped services tell no reason");
  }
}

int FaultKeepsWriteOrder(const char16_t* path) {
  // Unlike the drive questions above, this one is counted and can be made to fail.
  if (Fails(FsOperation::KeepsWriteOrder)) return 0;
  return wrapped->KeepsWriteOrder(path);
}

int FaultListsWriteOrder(const char16_t* path) {
  if (Fails(FsOperation::ListsWriteOrder)) return 0;
  return wrapped->ListsWriteOrder(path);
}

int FaultReadEntryInfo(const char16_t* path, EntryInfo* info) {
  if (Fails(FsOperation::ReadEntryInfo)) return 0;
  return wrapped->ReadEntryInfo(path, info);
}

int FaultApplyEntryInfo(const char16_t* path, const EntryInfo* info) {
  if (Fails(FsOperation::ApplyEntryInfo)) return 0;
  return wrapped->ApplyEntryInfo(path, info);
}

int FaultClusterSize(const char16_t* path, uint32_t* bytes) {
  if (Fails(FsOperation::ClusterSize)) return 0;
  return wrapped->ClusterSize(path, bytes);
}

int FaultDescribeDirectory(const char16_t* path, DirectoryGeometry* geometry) {
  if (Fails(FsOperation::DescribeDirectory)) return 0;
  return wrapped->DescribeDirectory(path, geometry);
}

// C++ wants these in the order of the struct's members. A service added to FileServices needs a
// wrapper and an entry here, or its calls stop reaching the wrapped table while the injector is
// installed.
const FileServices faultServices = {
    .FindFirst = FaultFindFirst,
    .FindNext = FaultFindNext,
    .FindClose = FaultFindClose,
    .GetAttributes = FaultGetAttributes,
    .CreateFolder = FaultCreateFolder,
    .CreateEmptyFile = FaultCreateEmptyFile,
    .WriteNewFile = FaultWriteNewFile,
    .WriteNewFileFrom = FaultWriteNewFileFrom,
    .WriteNewFileFromBeforeSettle = FaultWriteNewFileFromBeforeSettle,
    .RemoveFolder = FaultRemoveFolder,
    .DeleteOneFile = FaultDeleteFile,
    .MoveOneFile = FaultMoveFile,
    .MoveIntoOwnFolder = FaultMoveIntoOwnFolder,
    .CopyOneFile = FaultCopyFile,
    .MoveFileReplace = FaultMoveFileReplace,
    .QueryFreeSpace = FaultGetFreeSpace,
    .OpenRead = FaultOpenRead,
    .ReadFile = FaultReadFile,
    .SeekFile = FaultSeekFile,
    .CloseFile = FaultCloseFile,
    .Separator = FaultSeparator,
    .IsDriveRoot = FaultIsDriveRoot,
    .IsSystemDrive = FaultIsSystemDrive,
    .SameDrive = FaultSameDrive,
    .FlushToDisk = FaultFlushToDisk,
    .SettleEntries = FaultSettleEntries,
    .LastFailure = FaultLastFailure,
    .KeepsWriteOrder = FaultKeepsWriteOrder,
    .ListsWriteOrder = FaultListsWriteOrder,
    .ReadEntryInfo = FaultReadEntryInfo,
    .ApplyEntryInfo = FaultApplyEntryInfo,
    .ClusterSize = FaultClusterSize,
    .DescribeDirectory = FaultDescribeDirectory,
};

}  // namespace

void InstallFaultInjector() {
  if (wrapped) return;  // already in place: never wrap ourselves
  // Cleared before the tables are swapped, so the first wrapped call can't meet an old fault.
  ResetCallCounts();
  injected = {false, FsError::None};
  // Set before fileServices changes, because the wrappers use it without a null check.
  wrapped = fileServices;
  fileServices = &faultServices;
}

void RemoveFaultInjector() {
  if (!wrapped) return;
  // The real table goes back before wrapped is cleared, for the same reason. The counts are kept
  // and can still be read after removal.
  fileServices = wrapped;
  wrapped = nullptr;
}

void FailCallWith(FsOperation op, int k, FsError reason) {
  int index = static_cast<int>(op);
  if (index < 0 || index >= kOperations) return;
  // The reason is stored before the countdown, so a thread that reaches the fault finds the reason
  // that belongs to it.
  reasonOf[index].store(reason);
  // k counts from this moment and not from the install: 1 fails the next call. Zero or less
  // disarms, and arming again replaces the old countdown.
  callsToFault[index].store(k > 0 ? k : 0);
}

void FailCall(FsOperation op, int k) {
  FailCallWith(op, k, IsChanging(op) ? FsError::NoSpace : FsError::Other);
}

void FailChangingCallWith(int k, FsError reason) {
  changingReason.store(reason);
  // Independent of the countdowns for single operations; both can be armed at once.
  changingCallsToFault.store(k > 0 ? k : 0);
}

void FailChangingCall(int k) { FailChangingCallWith(k, FsError::NoSpace); }

int CallCount(FsOperation op) {
  int index = static_cast<int>(op);
  if (index < 0 || index >= kOperations) return 0;
  return callCounts[index].load();
}

// Failed calls are counted too. After a run without faults this is the largest k that
// FailChangingCall could have hit in it.
int ChangingCallCount() { return changingCalls.load(); }

// Disarms as well as clearing the counts, so call it before arming. The reasons of single
// operations are left, since arming sets them anew.
void ResetCallCounts() {
  for (int i = 0; i < kOperations; ++i) {
    callCounts[i].store(0);
    callsToFault[i].store(0);
  }
  changingCalls.store(0);
  changingCallsToFault.store(0);
  changingReason.store(FsError::NoSpace);
}
