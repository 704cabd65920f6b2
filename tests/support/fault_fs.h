// Test double behind the file-services port: wraps the services in use, counts
// calls per operation, and fails the k-th call of a chosen operation.
#pragma once
#include "platform/fs.h"

enum class FsOperation {
  FindFirst, FindNext, FindClose, GetAttributes, CreateFolder, RemoveFolder,
  DeleteOneFile, MoveOneFile, CopyOneFile, MoveFileReplace, QueryFreeSpace,
  OpenRead, ReadFile, SeekFile, CloseFile, FlushToDisk, Count
};

void InstallFaultInjector();  // wraps the current fileServices
void RemoveFaultInjector();   // restores what was wrapped
// The k-th call (1-based, counted from now) of op fails without reaching the
// wrapped services; k = 0 disarms. One armed fault per operation.
void FailCall(FsOperation op, int k);
// The k-th call of any operation that changes the disk fails (CreateFolder,
// RemoveFolder, DeleteOneFile, MoveOneFile, CopyOneFile, MoveFileReplace).
void FailChangingCall(int k);
int CallCount(FsOperation op);
int ChangingCallCount();
void ResetCallCounts();  // also disarms every fault
