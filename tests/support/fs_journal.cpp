/*
 * Puts a table of recording functions in front of the file services in use: a replaced entry calls
 * the wrapped services, then appends operation, paths, result and busy flag to one list. The
 * constructor points the global fileServices at that table and the destructor puts the earlier
 * pointer back. List, table and inner pointer are shared by the whole process, so one journal may
 * live at a time.
 */
#include "support/fs_journal.h"

#include <mutex>

#include "model/app_state.h"
#include "platform/name_codec.h"

namespace {
std::mutex journalMutex;
std::vector<FsCall> journal;
// The table holds plain function pointers, so its lambdas cannot capture the journal object and
// reach the wrapped services through this instead.
const FileServices* journalInner = nullptr;
FileServices journalTable;

std::string Utf8(const char16_t* text) { return text ? EncodeName(std::u16string(text)) : ""; }

// The inner call is an argument here, so it has finished before the lock is taken: entries stand
// in order of completion, and slow disk work does not hold up other threads.
int Note(const char* op, const char16_t* a, const char16_t* b, int result) {
  std::lock_guard<std::mutex> lock(journalMutex);
  journal.push_back({op, Utf8(a), Utf8(b), result, busy.load()});
  return result;
}
}  // namespace

bool IsChangingCall(const FsCall& call) {
  // Enough to name these three, because the other operations the journal records all change the
  // disk.
  return call.op != "FindFirst" && call.op != "GetAttributes" && call.op != "FlushToDisk";
}

FsJournal::FsJournal() : inner_(fileServices) {
  Clear();
  journalInner = fileServices;
  // Copying the whole table first lets operations not replaced below go straight to the wrapped
  // services, unrecorded.
  journalTable = *fileServices;
  journalTable.FindFirst = [](const char16_t* p, FindData* d) {
    FindHandle h = journalInner->FindFirst(p, d);
    // A handle does not fit the int result, so 1 stands for a handle and 0 for null.
    Note("FindFirst", p, nullptr, h != nullptr);
    return h;
  };
  journalTable.GetAttributes = [](const char16_t* p) {
    const uint32_t a = journalInner->GetAttributes(p);
    Note("GetAttributes", p, nullptr, a != kInvalidFileAttributes);
    return a;
  };
  journalTable.CreateFolder = [](const char16_t* p) {
    return Note("CreateFolder", p, nullptr, journalInner->CreateFolder(p));
  };
  journalTable.FlushToDisk = [](const char16_t* p) {
    return Note("FlushToDisk", p, nullptr, journalInner->FlushToDisk(p));
  };
  journalTable.CreateEmptyFile = [](const char16_t* p) {
    return Note("CreateEmptyFile", p, nullptr, journalInner->CreateEmptyFile(p));
  };
  journalTable.WriteNewFile = [](const char16_t* p, const void* d, uint32_t n) {
    return Note("WriteNewFile", p, nullptr, journalInner->WriteNewFile(p, d, n));
  };
  journalTable.WriteNewFileFrom = [](const char16_t* p, const ByteSource* s) {
    // Recorded under the same name as the plain write, so a test sees one operation whichever of
    // the three entries was used.
    return Note("WriteNewFile", p, nullptr, journalInner->WriteNewFileFrom(p, s));
  };
  journalTable.WriteNewFileFromBeforeSettle = [](const char16_t* p, const ByteSource* s) {
    return Note("WriteNewFile", p, nullptr, journalInner->WriteNewFileFromBeforeSettle(p, s));
  };
  journalTable.RemoveFolder = [](const char16_t* p) {
    return Note("RemoveFolder", p, nullptr, journalInner->RemoveFolder(p));
  };
  journalTable.DeleteOneFile = [](const char16_t* p) {
    return Note("DeleteOneFile", p, nullptr, journalInner->DeleteOneFile(p));
  };
  journalTable.MoveOneFile = [](const char16_t* a, const char16_t* b) {
    return Note("MoveOneFile", a, b, journalInner->MoveOneFile(a, b));
  };
  journalTable.MoveIntoOwnFolder = [](const char16_t* a, const char16_t* b) {
    return Note("MoveIntoOwnFolder", a, b, journalInner->MoveIntoOwnFolder(a, b));
  };
  journalTable.CopyOneFile = [](const char16_t* a, const char16_t* b) {
    return Note("CopyOneFile", a, b, journalInner->CopyOneFile(a, b));
  };
  journalTable.MoveFileReplace = [](const char16_t* a, const char16_t* b) {
    return Note("MoveFileReplace", a, b, journalInner->MoveFileReplace(a, b));
  };
  fileServices = &journalTable;
}

FsJournal::~FsJournal() { fileServices = inner_; }

std::vector<FsCall> FsJournal::Calls() const {
  std::lock_guard<std::mutex> lock(journalMutex);
  return journal;
}

void FsJournal::Clear() {
  std::lock_guard<std::mutex> lock(journalMutex);
  journal.clear();
}
