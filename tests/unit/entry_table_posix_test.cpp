// When memory runs out the table refuses the next entry and keeps the rest.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/entry_table.h"
#include "support/table_check.h"  // FillTable

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

long AddressSpaceBytes() {
  long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  if (std::fscanf(statm, "%ld", &pages) != 1) pages = -1;
  std::fclose(statm);
  return pages < 0 ? -1 : pages * sysconf(_SC_PAGESIZE);
}

// In a child bounded to 64 MiB more address space: adds entries until one is
// refused; 0 when the refusal came, changed nothing, and the rest is whole.
int FillUntilRefused() {
  FillTable({{u"/r", 1, -1}});
  const long now = AddressSpaceBytes();
  if (now < 0) return 10;
  const rlimit limit{static_cast<rlim_t>(now + (64 << 20)), static_cast<rlim_t>(now + (64 << 20))};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 11;
  const std::u16string name(40, u'n');
  for (int32_t added = 0; added < 100000000; ++added) {
    const int32_t before = entryCount;
    if (AddEntry(name.c_str(), 0, 0) >= 0) continue;
    if (entryCount != before) return 12;
    if (entryCount < 1000) return 13;  // refused long before the memory ran out
    for (int32_t i = 1; i < entryCount; ++i)
      if (std::u16string(EntryTable[i]->name) != name || EntryTable[i]->parent != 0) return 14;
    return EntryTable[0]->parent == -1 && std::u16string(EntryTable[0]->name) == u"/r" ? 0 : 15;
  }
  return 16;  // never refused
}

TEST(EntryTablePosix, RefusesAnEntryWhenMemoryRunsOutAndKeepsTheRest) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves address space of its own";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(FillUntilRefused());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
