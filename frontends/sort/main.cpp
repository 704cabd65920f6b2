// qelvo-sort: the whole job from a terminal. Loads a drive or folder, sorts
// every folder, writes the order with a quick save and reads it back.
#include <signal.h>

#include <iostream>

#include "frontends/sort/sort_request.h"
#include "frontends/sort/sort_run.h"
#include "frontends/sort/sort_watch.h"

namespace {
void AskToStop(int) { interruptAsked = 1; }

void CatchStopSignals() {
  struct sigaction action{};
  action.sa_handler = AskToStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  SortRequest request;
  std::string told;
  const int32_t status = ReadSortRequest(argc, argv, &request, &told);
  if (status != kRequestRuns) {
    (status == 0 ? std::cout : std::cerr) << told << std::flush;
    return status;
  }
  CatchStopSignals();
  if (request.watch) return WatchAndSort(request);
  StartSortProgram(request);
  const int32_t result = RunSortOnce(request);
  EndSortProgram();
  return result;
}
