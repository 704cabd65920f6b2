// The worker registry with hooks of this test's own, which note what ran
// on which thread and can hold a worker's count drop back as a front end
// that hands it to another thread does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontends/common/worker_registry.h"

namespace {

std::mutex notesMutex;
std::vector<std::string> notes;
std::thread::id leavingThread;
std::atomic<bool> holdDrops{false};
std::atomic<void (*)()> heldDrop{nullptr};
std::atomic<int> dropsHeld{0};
std::atomic<bool> sawDoneBeforeJoin{false};

void Note(const std::string& what) {
  std::lock_guard<std::mutex> lock(notesMutex);
  notes.push_back(what);
}

std::vector<std::string> Notes() {
  std::lock_guard<std::mutex> lock(notesMutex);
  return notes;
}

void Leaving() {
  std::lock_guard<std::mutex> lock(notesMutex);
  leavingThread = std::this_thread::get_id();
  notes.push_back("leaving");
}

void Ending(void (*dropCount)()) {
  Note("ending");
  if (holdDrops) {
    heldDrop = dropCount;
    ++dropsHeld;
  } else {
    dropCount();
  }
}

void CountDropped() { Note("dropped"); }

// A worker's calls are served here, and its gate is opened by them.
std::atomic<bool> gateOpen{true};

void BeforeJoin(const std::atomic<bool>& done) {
  Note("serving");
  gateOpen = true;
  while (!done.load()) std::this_thread::yield();
  sawDoneBeforeJoin = true;
}

// A worker that notes its parameter and waits for the gate to open.
std::atomic<intptr_t> parameterSeen{0};
std::thread::id workerThread;

uint32_t GatedWorker(intptr_t parameter) {
  {
    std::lock_guard<std::mutex> lock(notesMutex);
    workerThread = std::this_thread::get_id();
  }
  parameterSeen = parameter;
  while (!gateOpen.load()) std::this_thread::yield();
  Note("entry " + std::to_string(parameter));
  return 0;
}

const WorkerHooks testHooks = {Leaving, Ending, CountDropped, BeforeJoin};

class WorkerRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWorkerHooks(&testHooks);
    std::lock_guard<std::mutex> lock(notesMutex);
    notes.clear();
    holdDrops = false;
    heldDrop = nullptr;
    dropsHeld = 0;
    sawDoneBeforeJoin = false;
    gateOpen = true;
    parameterSeen = 0;
  }
  void TearDown() override {
    WaitForNoWorkers();
    InstallWorkerHooks(nullptr);
  }
};

TEST_F(WorkerRegistry, WaitingForAWorkerServesItUntilItIsDoneThenJoins) {
  gateOpen = false;
  const WorkerHandle worker = RegistryStartWorker(GatedWorker, 42);
  ASSERT_NE(worker, nullptr);
  RegistryWaitForWorker(worker);
  EXPECT_EQ(parameterSeen.load(), 42);
  EXPECT_TRUE(sawDoneBeforeJoin.load());
  EXPECT_EQ(leavingThread, workerThread) << "the worker's leavings go on its own thread";
  const std::vector<std::string> seen = Notes();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "serving");
  EXPECT_EQ(std::vector<std::string>(seen.begin() + 1, seen.end()),
            (std::vector<std::string>{"entry 42", "leaving", "ending", "dropped"}));
  EXPECT_EQ(RunningWorkerCount(), 0);
  RegistryWaitForWorker(nullptr);  // no worker: nothing
  RegistryReleaseWorker(nullptr);
}

TEST_F(WorkerRegistry, CountHoldsUntilTheWorkerHasEndedAndItsDropIsCarriedOut) {
  gateOpen = false;
  holdDrops = true;
  RegistryReleaseWorker(RegistryStartWorker(GatedWorker, 1));
  RegistryStartDetachedWorker(GatedWorker, 2);
  EXPECT_EQ(RunningWorkerCount(), 2);
  gateOpen = true;
  // Both end, but their drops wait for this thread, as they wait for Qt's GUI thread.
  int32_t carried = 0;
  WaitForNoWorkers([&carried] {
    std::this_thread::yield();
    if (dropsHeld == 0) return;
    --dropsHeld;
    ++carried;
    EXPECT_EQ(RunningWorkerCount(), 3 - carried);
    heldDrop.load()();
  });
  EXPECT_EQ(carried, 2);
  EXPECT_EQ(RunningWorkerCount(), 0);
  const std::vector<std::string> seen = Notes();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "dropped"), 2);
  EXPECT_EQ(seen.back(), "dropped");
}

TEST_F(WorkerRegistry, WaitingWithoutServingSleepsUntilTheLastWorkerHasEnded) {
  gateOpen = false;
  for (intptr_t i = 0; i < 4; ++i) RegistryStartDetachedWorker(GatedWorker, i);
  EXPECT_EQ(RunningWorkerCount(), 4);
  gateOpen = true;
  WaitForNoWorkers();
  EXPECT_EQ(RunningWorkerCount(), 0);
  // The count-dropped hook runs on each worker's thread just after its count
  // went, so the last one may still be on its way when the wait returns.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> seen = Notes();
  while (std::count(seen.begin(), seen.end(), "dropped") < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seen = Notes();
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "leaving"), 4);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "dropped"), 4);
}

}  // namespace
