// Test double behind the file-services port: wraps the services in use, counts
// calls per operation, and fails the k-th call of a chosen operation.
#pragma once
#include "platform/fs.h"

enum class FsOperation {
  FindFirst, FindNext, FindClose, GetAttributes, CreateFolder, RemoveFolder,
  DeleteOneFile, MoveOneFile, CopyOneFile, MoveFileReplace, QueryFreeSpace,
  OpenRead, ReadFile, SeekFile, CloseFile, FlushToDisk,
  KeepsWriteOrder, ListsWriteOrder, ReadEntryInfo, ApplyEntryInfo, ClusterSize, CreateEmptyFile, WriteNewFile, SettleEntries, DescribeDirectory,
  MoveIntoOwnFolder, Count
};

void InstallFaultInjector();  // wraps the current fileServices
void RemoveFaultInjector();   // restores what was wrapped
// The k-th call (1-based, counted from now) of op fails without reaching the
// wrapped services, leaving reason for LastFailure (a question answers 0);
// k = 0 disarms. One armed fault per operation.
void FailCallWith(FsOperation op, int k, FsError reason);
// FailCallWith with NoSpace for the changing calls (those of FailChangingCall)
// and Other for the rest.
void FailCall(FsOperation op, int k);
// The k-th call of any operation that changes the disk fails (CreateFolder,
// RemoveFolder, DeleteOneFile, MoveOneFile, MoveIntoOwnFolder, CopyOneFile,
// MoveFileReplace, CreateEmptyFile, WriteNewFile),
// leaving NoSpace. ApplyEntryInfo changes the disk too but is not among
// them: the fault sweeps' counts are of these six.
void FailChangingCall(int k);
void FailChangingCallWith(int k, FsError reason);
int CallCount(FsOperation op);
int ChangingCallCount();
void ResetCallCounts();  // also disarms every fault
