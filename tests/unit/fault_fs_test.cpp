/*
 * Checks a fault injector that sits between callers and the file services: it counts calls, makes
 * an armed one fail without passing it on, and leaves a reason for the failure. Underneath stands
 * a table of fake services that succeed and record in shared counters which calls got through. The
 * fixture wraps that table, and the tests issue calls through the fileServices pointer, mostly by
 * way of one dispatching helper, then compare the injector's counts with the fake's. The pointer
 * and the counters are globals, so set-up resets them and tear-down puts the pointer back.
 */
#include "tests/support/fault_fs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Count sizes the counter array and bounds the loops that cast 0 to kOps - 1 back to operations,
// so the enumerators must run without gaps from 0 and Count must stay last.
constexpr int kOps = static_cast<int>(FsOperation::Count);

// Wrapped services that always succeed and record which calls reached them.
std::atomic<int> reached[kOps];
// The addresses of these two serve as non-null handles; the fake does not look at what they point
// to.
int findHandleTarget;
int fileHandleTarget;

// The counters are atomic because one test calls in from eight threads at once.
void Reach(FsOperation op) { reached[static_cast<int>(op)].fetch_add(1); }

// The reason the fake itself leaves, as a back end would: None after each
// call that reached it, unless a test sets what its calls leave.
thread_local FsError fakeReason = FsError::None;
// Shared by all threads, while fakeReason is kept per thread. Tests change it between calls, not
// while other threads are calling.
FsError fakeLeaves = FsError::None;

// Reports success even when fakeLeaves names an error, so a test can follow the reason separately
// from the result. Releasing calls use Reach instead and thus leave the last reason as it was.
int Reached1(FsOperation op) {
  Reach(op);
  fakeReason = fakeLeaves;
  return 1;
}

// The functions capture nothing and keep their state in the globals above. The three ways of
// writing a new file all count as WriteNewFile. Questions about paths record nothing and return
// odd values that the tests recognise.
const FileServices fakeServices = {
    .FindFirst = [](const char16_t*, FindData* data) -> FindHandle {
      Reached1(FsOperation::FindFirst);
      data->attributes = kFileAttributeDirectory;
      return &findHandleTarget;
    },
    .FindNext = [](FindHandle, FindData*) { return Reached1(FsOperation::FindNext); },
    .FindClose = [](FindHandle) { Reach(FsOperation::FindClose); },
    .GetAttributes = [](const char16_t*) -> uint32_t {
      Reached1(FsOperation::GetAttributes);
      return kFileAttributeDirectory;
    },
    .CreateFolder = [](const char16_t*) { return Reached1(FsOperation::CreateFolder); },
    .CreateEmptyFile = [](const char16_t*) { return Reached1(FsOperation::CreateEmptyFile); },
    .WriteNewFile = [](const char16_t*, const void*, uint32_t) { return Reached1(FsOperation::WriteNewFile); },
    .WriteNewFileFrom = [](const char16_t*, const ByteSource*) { return Reached1(FsOperation::WriteNewFile); },
    .WriteNewFileFromBeforeSettle = [](const char16_t*, const ByteSource*) { return Reached1(FsOperation::WriteNewFile); },
    .RemoveFolder = [](const char16_t*) { return Reached1(FsOperation::RemoveFolder); },
    .DeleteOneFile = [](const char16_t*) { return Reached1(FsOperation::DeleteOneFile); },
    .MoveOneFile = [](const char16_t*, const char16_t*) { return Reached1(FsOperation::MoveOneFile); },
    .MoveIntoOwnFolder = [](const char16_t*, const char16_t*) { return Reached1(FsOperation::MoveIntoOwnFolder); },
    .CopyOneFile = [](const char16_t*, const char16_t*) { return Reached1(FsOperation::CopyOneFile); },
    .MoveFileReplace = [](const char16_t*, const char16_t*) { return Reached1(FsOperation::MoveFileReplace); },
    .QueryFreeSpace = [](const char16_t*, uint64_t* available, uint64_t* total) {
      *available = 1;
      *total = 2;
      return Reached1(FsOperation::QueryFreeSpace);
    },
    .OpenRead = [](const char16_t*) -> FileHandle {
      Reached1(FsOperation::OpenRead);
      return &fileHandleTarget;
    },
    .ReadFile = [](FileHandle, void*, uint32_t size, uint32_t* got) {
      *got = size;
      // Claims the full size was read, which the helper below checks against its buffer.
      return Reached1(FsOperation::ReadFile);
    },
    .SeekFile = [](FileHandle, int64_t, int) { return Reached1(FsOperation::SeekFile); },
    .CloseFile = [](FileHandle) { Reach(FsOperation::CloseFile); },
    .Separator = []() { return u'|'; },
    .IsDriveRoot = [](const char16_t*) { return 7; },
    .IsSystemDrive = [](const char16_t*) { return 8; },
    .SameDrive = [](const char16_t*, const char16_t*) { return 9; },
    .FlushToDisk = [](const char16_t*) { return Reached1(FsOperation::FlushToDisk); },
    .SettleEntries = [](const char16_t*) { return Reached1(FsOperation::SettleEntries); },
    .LastFailure = [](FsFailure* failure) {
      // The text tells this source apart from the injector, whose own failures read "injected
      // fault".
      failure->reason = fakeReason;
      CopyText(failure->systemText, kMaxPath, u"from the fake");
    },
    .KeepsWriteOrder = [](const char16_t*) { return Reached1(FsOperation::KeepsWriteOrder); },
    .ListsWriteOrder = [](const char16_t*) { return Reached1(FsOperation::ListsWriteOrder); },
    .ReadEntryInfo = [](const char16_t*, EntryInfo* info) {
      *info = {5, kAttributeHidden, 1, 0};
      return Reached1(FsOperation::ReadEntryInfo);
    },
    .ApplyEntryInfo = [](const char16_t*, const EntryInfo*) { return Reached1(FsOperation::ApplyEntryInfo); },
    .ClusterSize = [](const char16_t*, uint32_t* bytes) {
      *bytes = 4096;
      return Reached1(FsOperation::ClusterSize);
    },
    .DescribeDirectory = [](const char16_t*, DirectoryGeometry* geometry) {
      *geometry = {DirectoryFormat::Fat, 512, 1, ShortNames::UpperCase, 1, 0, 0};
      return Reached1(FsOperation::DescribeDirectory);
    },
};

// Calls op through fileServices; true when it succeeded.
bool Call(FsOperation op) {
  // The pointer is read anew on each call, so the same helper goes through the injector while it
  // is installed and straight to the fake after its removal.
  const FileServices& fs = *fileServices;
  FindData data;
  char buffer[4];
  // 77 is neither the buffer's size, 4, nor 0, so the check in the ReadFile case shows that the
  // count was written on success and on failure alike.
  uint32_t got = 77;
  uint64_t available = 0, total = 0;
  EntryInfo info{};
  uint32_t bytes = 0;
  switch (op) {
    case FsOperation::FindFirst: return fs.FindFirst(u"x/*.*", &data) != nullptr;
    case FsOperation::FindNext: return fs.FindNext(&findHandleTarget, &data) != 0;
    // Releasing a handle returns nothing, so it counts as success here; whether the call got
    // through has to be read from the counters.
    case FsOperation::FindClose: fs.FindClose(&findHandleTarget); return true;
    case FsOperation::GetAttributes: return fs.GetAttributes(u"x") != kInvalidFileAttributes;
    case FsOperation::CreateFolder: return fs.CreateFolder(u"x") != 0;
    case FsOperation::RemoveFolder: return fs.RemoveFolder(u"x") != 0;
    case FsOperation::DeleteOneFile: return fs.DeleteOneFile(u"x") != 0;
    case FsOperation::MoveOneFile: return fs.MoveOneFile(u"x", u"y") != 0;
    case FsOperation::MoveIntoOwnFolder: return fs.MoveIntoOwnFolder(u"x", u"y") != 0;
    case FsOperation::CopyOneFile: return fs.CopyOneFile(u"x", u"y") != 0;
    case FsOperation::MoveFileReplace: return fs.MoveFileReplace(u"x", u"y") != 0;
    case FsOperation::QueryFreeSpace: return fs.QueryFreeSpace(u"x", &available, &total) != 0;
    case FsOperation::OpenRead: return fs.OpenRead(u"x") != nullptr;
    case FsOperation::ReadFile: {
      bool ok = fs.ReadFile(&fileHandleTarget, buffer, sizeof buffer, &got) != 0;
      EXPECT_EQ(got, ok ? sizeof buffer : 0u);
      return ok;
    }
    case FsOperation::SeekFile: return fs.SeekFile(&fileHandleTarget, 0, 0) != 0;
    case FsOperation::CloseFile: fs.CloseFile(&fileHandleTarget); return true;
    case FsOperation::FlushToDisk: return fs.FlushToDisk(u"x") != 0;
    case FsOperation::SettleEntries: return fs.SettleEntries(u"x") != 0;
    case FsOperation::KeepsWriteOrder: return fs.KeepsWriteOrder(u"x") != 0;
    case FsOperation::ListsWriteOrder: return fs.ListsWriteOrder(u"x") != 0;
    case FsOperation::ReadEntryInfo: return fs.ReadEntryInfo(u"x", &info) != 0;
    case FsOperation::ApplyEntryInfo: return fs.ApplyEntryInfo(u"x", &info) != 0;
    case FsOperation::ClusterSize: return fs.ClusterSize(u"x", &bytes) != 0;
    case FsOperation::CreateEmptyFile: return fs.CreateEmptyFile(u"x") != 0;
    case FsOperation::WriteNewFile: return fs.WriteNewFile(u"x", "y", 1) != 0;
    case FsOperation::DescribeDirectory: {
      DirectoryGeometry geometry{};
      return fs.DescribeDirectory(u"x", &geometry) != 0;
    }
    // Count is named in place of a default, so a compiler that warns about unhandled enumerators
    // points at a new operation without a case. It ends in the failure below.
    case FsOperation::Count: break;
  }
  ADD_FAILURE() << "unknown operation";
  return false;
}

int Reached(FsOperation op) { return reached[static_cast<int>(op)].load(); }

// The test's own list of changing operations, nine in all, kept apart from the injector so that
// the two check each other. ApplyEntryInfo, FlushToDisk and SettleEntries are not among them. A
// new changing operation must be added here, and the totals of 8 and 9 in the first test adjusted.
bool IsChanging(FsOperation op) {
  return op == FsOperation::CreateFolder || op == FsOperation::RemoveFolder ||
         op == FsOperation::DeleteOneFile || op == FsOperation::MoveOneFile ||
         op == FsOperation::MoveIntoOwnFolder || op == FsOperation::CopyOneFile || op == FsOperation::MoveFileReplace ||
         op == FsOperation::CreateEmptyFile || op == FsOperation::WriteNewFile;
}

// These calls have no result through which to fail, so the tests that expect failures skip them.
bool IsReleasing(FsOperation op) {
  return op == FsOperation::FindClose || op == FsOperation::CloseFile;
}

// Gives each test a freshly reset fake with the injector on top, and afterwards restores the
// services that were there before.
class FaultFs : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = fileServices;
    // The fake must be in place before the injector is installed, since the injector wraps
    // whatever fileServices points to at that moment.
    fileServices = &fakeServices;
    for (auto& r : reached) r.store(0);
    fakeLeaves = FsError::None;
    InstallFaultInjector();
  }
  void TearDown() override {
    // Removal first puts the fake back, then the saved pointer replaces it. In the other order the
    // removal would leave the fake behind for later tests.
    RemoveFaultInjector();
    fileServices = saved;
  }
  const FileServices* saved = nullptr;
};

TEST_F(FaultFs, FailsExactlyTheKthCallOfTheArmedOperation) {
  for (int o = 0; o < kOps; ++o) {
    FsOperation armed = static_cast<FsOperation>(o);
    if (IsReleasing(armed)) continue;
    SCOPED_TRACE(o);
    ResetCallCounts();
    // Both sides start from zero for each operation, otherwise the counts of the previous round
    // would add up.
    for (auto& r : reached) r.store(0);

    FailCall(armed, 3);
    // Calls 1, 2, 4 and 5 succeed and call 3 fails, so the injector counts five and the fake four.
    // The fault is spent after one use.
    for (int call = 1; call <= 5; ++call) EXPECT_EQ(Call(armed), call != 3) << "call " << call;
    EXPECT_EQ(CallCount(armed), 5);
    EXPECT_EQ(Reached(armed), 4) << "the failed call must not reach the wrapped services";

    // One call of each other operation shows that arming one leaves the rest alone. With
    // CreateFolder armed the changing calls come to 13; with GetAttributes armed its five calls do
    // not count and the total is 9.
    for (int other = 0; other < kOps; ++other) {
      if (other == o) continue;
      FsOperation op = static_cast<FsOperation>(other);
      EXPECT_TRUE(Call(op)) << "operation " << other;
      EXPECT_EQ(CallCount(op), 1) << "operation " << other;
    }
    // Five calls of the armed operation, one of each other: nine changing operations.
    EXPECT_EQ(ChangingCallCount(), IsChanging(armed) ? 5 + 8 : 9);
  }
}

TEST_F(FaultFs, CountdownStartsWhenArmed) {
  struct Case {
    const char* label;
    int callsBefore;
    int firstK;
    // A value of -1 means that the test does not arm a second time.
    int secondK;  // re-arming replaces the first; 0 disarms
    int failingCall;  // 0: none within the calls made
  };
  // In the first case four calls come before arming with 2, so the sixth call overall, the second
  // after arming, fails. In the second case 5 is replaced by 2: call 2 fails and call 5 must pass.
  const Case cases[] = {
      {"earlier calls do not count", 4, 2, -1, 2},
      {"re-arming replaces", 0, 5, 2, 2},
      {"zero disarms", 0, 2, 0, 0},
      {"first call", 1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetCallCounts();
    for (int i = 0; i < c.callsBefore; ++i) ASSERT_TRUE(Call(FsOperation::MoveOneFile));
    FailCall(FsOperation::MoveOneFile, c.firstK);
    if (c.secondK >= 0) FailCall(FsOperation::MoveOneFile, c.secondK);
    // Six calls reach beyond the largest countdown, 5, so a first fault that survived re-arming or
    // disarming would show.
    for (int call = 1; call <= 6; ++call)
      EXPECT_EQ(Call(FsOperation::MoveOneFile), call != c.failingCall) << "call " << call;
    EXPECT_EQ(CallCount(FsOperation::MoveOneFile), c.callsBefore + 6);
  }
}

TEST_F(FaultFs, ReleasingCallsAreCountedAndAlwaysReachTheWrappedServices) {
  for (FsOperation op : {FsOperation::FindClose, FsOperation::CloseFile}) {
    // Arming a releasing call has no effect: both calls still reach the fake, so an injected fault
    // cannot leak a handle.
    FailCall(op, 1);
    Call(op);
    Call(op);
    EXPECT_EQ(CallCount(op), 2);
    EXPECT_EQ(Reached(op), 2);
  }
}

TEST_F(FaultFs, FailChangingCallCountsOnlyChangingCalls) {
  // Seven of these thirteen are changing operations, mixed with others that must not move the
  // countdown.
  const FsOperation sequence[] = {
      FsOperation::GetAttributes, FsOperation::CreateFolder, FsOperation::FindFirst,
      FsOperation::MoveOneFile,      FsOperation::OpenRead,     FsOperation::DeleteOneFile,
      FsOperation::CopyOneFile,      FsOperation::QueryFreeSpace, FsOperation::MoveFileReplace,
      FsOperation::ApplyEntryInfo,   FsOperation::FlushToDisk,  FsOperation::RemoveFolder,
      FsOperation::MoveIntoOwnFolder,
  };
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    ResetCallCounts();
    FailChangingCall(k);
    int changing = 0;
    for (FsOperation op : sequence) {
      // The counter moves for changing operations alone, because && stops before it otherwise. For
      // k = 3, CreateFolder and MoveOneFile pass and DeleteOneFile fails.
      bool shouldFail = IsChanging(op) && ++changing == k;
      EXPECT_EQ(Call(op), !shouldFail) << "operation " << static_cast<int>(op);
    }
    // The failed call is counted as well, so the total is 7 for every k.
    EXPECT_EQ(ChangingCallCount(), 7);
  }
}

TEST_F(FaultFs, AChangingCallFailedByItsOwnFaultStillCountsTowardsTheChangingFault) {
  // The first call fails by its own fault and still takes the changing countdown from 2 to 1. The
  // next changing call therefore fails, and the third passes.
  FailCall(FsOperation::MoveOneFile, 1);
  FailChangingCall(2);
  EXPECT_FALSE(Call(FsOperation::MoveOneFile));
  EXPECT_FALSE(Call(FsOperation::CreateFolder));
  EXPECT_TRUE(Call(FsOperation::CreateFolder));
  EXPECT_EQ(ChangingCallCount(), 3);
}

TEST_F(FaultFs, PathQuestionsPassThroughUncounted) {
  // The fake's answers 7, 8 and 9 differ, so a question forwarded to the wrong function would
  // show.
  EXPECT_EQ(fileServices->Separator(), u'|');
  EXPECT_EQ(fileServices->IsDriveRoot(u"x"), 7);
  EXPECT_EQ(fileServices->IsSystemDrive(u"x"), 8);
  EXPECT_EQ(fileServices->SameDrive(u"x", u"y"), 9);
  FsFailure failure;
  fileServices->LastFailure(&failure);
  for (int o = 0; o < kOps; ++o) EXPECT_EQ(CallCount(static_cast<FsOperation>(o)), 0);
  EXPECT_EQ(ChangingCallCount(), 0);
}

TEST_F(FaultFs, ResetZeroesCountsAndDisarms) {
  Call(FsOperation::OpenRead);
  Call(FsOperation::DeleteOneFile);
  // Both kinds of fault are armed before the reset. Afterwards OpenRead would reveal a leftover
  // fault of its own, and DeleteOneFile a leftover changing one.
  FailCall(FsOperation::OpenRead, 1);
  FailChangingCall(1);
  ResetCallCounts();
  EXPECT_EQ(CallCount(FsOperation::OpenRead), 0);
  EXPECT_EQ(CallCount(FsOperation::DeleteOneFile), 0);
  EXPECT_EQ(ChangingCallCount(), 0);
  EXPECT_TRUE(Call(FsOperation::OpenRead));
  EXPECT_TRUE(Call(FsOperation::DeleteOneFile));
}

TEST_F(FaultFs, RemoveRestoresTheWrappedServices) {
  EXPECT_NE(fileServices, &fakeServices);
  InstallFaultInjector();  // a second install must not wrap the injector itself
  // One removal must undo both installs. Tear-down removes once more, so removing an injector that
  // is not installed has to be harmless.
  RemoveFaultInjector();
  EXPECT_EQ(fileServices, &fakeServices);

  // With the injector gone, calls go straight to the fake: an armed fault does not fire and
  // nothing is counted.
  FailCall(FsOperation::CreateFolder, 1);
  EXPECT_TRUE(Call(FsOperation::CreateFolder));
  EXPECT_EQ(CallCount(FsOperation::CreateFolder), 0);
}

TEST_F(FaultFs, CountsAndFailsExactlyOnceAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 5000;
  // The very last call: a lost or doubled count-down shows as no failure or two.
  FailCall(FsOperation::GetAttributes, kThreads * kCallsEach);
  // The threads tally failures here instead of asserting; the checks run after all have been
  // joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&failures] {
      for (int i = 0; i < kCallsEach; ++i)
        if (fileServices->GetAttributes(u"x") == kInvalidFileAttributes) failures.fetch_add(1);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(CallCount(FsOperation::GetAttributes), kThreads * kCallsEach);
  // Of 40000 calls exactly one is held back, so 39999 reach the fake.
  EXPECT_EQ(Reached(FsOperation::GetAttributes), kThreads * kCallsEach - 1);
}

FsFailure LastFailure() {
  // Starts from a reason and a text that the tests do not expect, so a LastFailure that wrote
  // nothing would not pass for None.
  FsFailure failure{FsError::Other, {u'?', 0}};
  fileServices->LastFailure(&failure);
  return failure;
}

std::u16string Text(const FsFailure& failure) { return failure.systemText; }

TEST_F(FaultFs, InjectedFailuresLeaveTheirReason) {
  for (int o = 0; o < kOps; ++o) {
    const FsOperation op = static_cast<FsOperation>(o);
    if (IsReleasing(op)) continue;
    SCOPED_TRACE(o);
    // Pairs a way of arming the next call with the reason it should leave. Without an explicit
    // reason, a changing operation reports NoSpace and the others report Other.
    struct Arming {
      const char* label;
      void (*arm)(FsOperation);
      FsError reason;
    };
    const Arming armings[] = {
        {"default", [](FsOperation armed) { FailCall(armed, 1); },
         IsChanging(op) ? FsError::NoSpace : FsError::Other},
        {"gone", [](FsOperation armed) { FailCallWith(armed, 1, FsError::Gone); }, FsError::Gone},
        {"read-only", [](FsOperation armed) { FailCallWith(armed, 1, FsError::ReadOnly); }, FsError::ReadOnly},
    };
    for (const Arming& a : armings) {
      SCOPED_TRACE(a.label);
      // The fault covers one call. The second call gets through, and the fake's None must then
      // replace the injected reason, or callers would see a stale error.
      a.arm(op);
      EXPECT_FALSE(Call(op));
      FsFailure failure = LastFailure();
      EXPECT_EQ(failure.reason, a.reason);
      EXPECT_EQ(Text(failure), u"injected fault");
      // The next call reaches the wrapped services: theirs is the reason now.
      EXPECT_TRUE(Call(op));
      failure = LastFailure();
      EXPECT_EQ(failure.reason, FsError::None);
      EXPECT_EQ(Text(failure), u"from the fake");
    }
  }
}

TEST_F(FaultFs, AChangingFaultLeavesItsReasonAndAnOwnFaultComesFirst) {
  FailChangingCall(1);
  EXPECT_FALSE(Call(FsOperation::DeleteOneFile));
  EXPECT_EQ(LastFailure().reason, FsError::NoSpace);

  // The countdown of 2 lets MoveOneFile pass and fails CopyOneFile, with the given reason in place
  // of the default NoSpace.
  FailChangingCallWith(2, FsError::Gone);
  EXPECT_TRUE(Call(FsOperation::MoveOneFile));
  EXPECT_FALSE(Call(FsOperation::CopyOneFile));
  EXPECT_EQ(LastFailure().reason, FsError::Gone);

  // Both faults fall due on the same call. The operation's own fault supplies the reason, so
  // Exists is expected and not Gone.
  FailChangingCallWith(1, FsError::Gone);
  FailCallWith(FsOperation::CreateFolder, 1, FsError::Exists);
  EXPECT_FALSE(Call(FsOperation::CreateFolder));
  EXPECT_EQ(LastFailure().reason, FsError::Exists);
}

// Callers may close their handles and ask about paths before they ask why a call failed, so
// neither may overwrite the reason.
TEST_F(FaultFs, ReleasesAndQuestionsKeepTheInjectedReason) {
  FailCallWith(FsOperation::MoveFileReplace, 1, FsError::PathTooLong);
  EXPECT_FALSE(Call(FsOperation::MoveFileReplace));
  Call(FsOperation::FindClose);
  Call(FsOperation::CloseFile);
  fileServices->Separator();
  fileServices->SameDrive(u"x", u"y");
  EXPECT_EQ(LastFailure().reason, FsError::PathTooLong);
}

TEST_F(FaultFs, WrappedReasonsPassThrough) {
  // The call still returns success here; what is checked is that the reason comes from the wrapped
  // services and changes with their next call.
  fakeLeaves = FsError::Exists;  // the wrapped services fail their way, the injector passes it on
  EXPECT_TRUE(Call(FsOperation::CreateFolder));
  EXPECT_EQ(LastFailure().reason, FsError::Exists);
  fakeLeaves = FsError::None;
  EXPECT_TRUE(Call(FsOperation::CreateFolder));
  EXPECT_EQ(LastFailure().reason, FsError::None);
}

TEST_F(FaultFs, EachThreadSeesItsOwnInjectedReason) {
  FailCallWith(FsOperation::OpenRead, 1, FsError::NotFound);
  EXPECT_FALSE(Call(FsOperation::OpenRead));
  FsError there = FsError::Other;
  // The second thread arms and fails a call of its own between the first thread's failure and its
  // question. The reason is kept per thread, so NotFound must survive. Joining at once makes it
  // sound to read the result.
  std::thread([&there] {
    FailCallWith(FsOperation::ReadEntryInfo, 1, FsError::Gone);
    Call(FsOperation::ReadEntryInfo);
    there = LastFailure().reason;
  }).join();
  EXPECT_EQ(there, FsError::Gone);
  EXPECT_EQ(LastFailure().reason, FsError::NotFound);
}

// Checks that values written through pointers arrive unchanged, not just the return codes.
TEST_F(FaultFs, NewMembersPassTheirResultsThrough) {
  EntryInfo info{};
  ASSERT_EQ(fileServices->ReadEntryInfo(u"x", &info), 1);
  EXPECT_EQ(info.modified, 5);
  EXPECT_EQ(info.attributes, kAttributeHidden);
  EXPECT_EQ(info.hasAttributes, 1);
  uint32_t bytes = 0;
  ASSERT_EQ(fileServices->ClusterSize(u"x", &bytes), 1);
  EXPECT_EQ(bytes, 4096u);
}

// Needs no file services and so runs without the fixture. The names are compared as strings, by
// content and not by address; a new reason needs its pair here.
TEST(FsErrorNames, EveryReasonHasItsName) {
  const std::pair<FsError, std::u16string> names[] = {
      {FsError::None, u"None"},         {FsError::Exists, u"Exists"},   {FsError::NotFound, u"NotFound"},
      {FsError::NoSpace, u"NoSpace"},   {FsError::ReadOnly, u"ReadOnly"}, {FsError::PathTooLong, u"PathTooLong"},
      {FsError::Gone, u"Gone"},         {FsError::Other, u"Other"},
  };
  for (const auto& [reason, name] : names) EXPECT_EQ(std::u16string(FsErrorName(reason)), name);
}

}  // namespace
