// What a qelvo-sort command line asks for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class SortBy { Name, Year, Both, Track, Time, Random, Playlist };

struct SortRequest {
  std::string path;
  SortBy by = SortBy::Name;
  bool numbers = false;
  std::optional<int32_t> placement;
  std::optional<std::vector<std::string>> prefixes;  // set: replaces the settings' or defaults
  std::optional<std::vector<std::string>> skip;
  bool reverse = false;
  std::string only;  // relative to path, '/'-separated; empty: all of it
  bool dryRun = false, list = false, yes = false, quiet = false, verbose = false;
  bool noSettings = false, watch = false;
  std::string profile;
  int32_t settleSeconds = 5;
};

constexpr int32_t kRequestRuns = -1;

// Reads the arguments into *request. Returns kRequestRuns when the run goes
// on; otherwise the exit status (0 after --help, --version or --man, 2 for
// a usage error) with in *text what to print (to standard output for 0, to
// standard error for 2).
int32_t ReadSortRequest(int argc, const char* const* argv, SortRequest* request, std::string* text);
