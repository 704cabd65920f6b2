#include "ops/verify_order.h"

#include <string>
#include <unordered_set>

#include "model/entry_table.h"
#include "model/paths.h"
#include "platform/fs.h"

namespace {
// The names the folder at path lists, "." and ".." left out; false when it
// cannot be listed.
bool ListNames(const char16_t* path, std::vector<std::u16string>* names) {
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, path)) return false;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search == nullptr) return false;
  do {
    if (!TextEqual(found.name, u".") && !TextEqual(found.name, u"..")) names->push_back(found.name);
  } while (fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return true;
}

bool ListedInTableOrder(const char16_t* path, int32_t folder) {
  std::vector<std::u16string> listed;
  if (!ListNames(path, &listed)) return false;
  std::vector<std::u16string> table;
  const int32_t end = SubtreeEnd(folder);
  for (int32_t child = folder + 1; child < end; child = SubtreeEnd(child)) table.push_back(EntryTable[child]->name);
  const std::unordered_set<std::u16string> held(table.begin(), table.end());
  size_t next = 0;
  for (const std::u16string& name : listed) {
    if (held.count(name) == 0) continue;
    if (next >= table.size() || table[next] != name) return false;
    ++next;
  }
  return next == table.size();
}

// The drive keeps the order written but the folder's listing cannot show it
// now (its driver lists its own and the disk is not readable, or not current
// there yet): there is nothing to compare. Every folder a run writes is on
// one drive, asked once whether it keeps the order.
bool OrderHidden(const char16_t* path, bool driveKeeps) {
  return driveKeeps && !fileServices->ListsWriteOrder(path);
}

enum class Compared { Same, Differs, Hidden };

Compared CompareWithTable(const SaveRun& run, int32_t folder, bool driveKeeps) {
  char16_t path[kMaxPath];
  if (!WrittenPath(run, folder, path)) return Compared::Differs;
  if (OrderHidden(path, driveKeeps)) return Compared::Hidden;
  return ListedInTableOrder(path, folder) ? Compared::Same : Compared::Differs;
}
}  // namespace

int32_t VerifyWrittenOrder(const SaveRun& run, std::vector<int32_t>* differing, const Progress& progress) {
  int32_t compared = 0;
  char16_t written[kMaxPath];
  const bool driveKeeps = WrittenPath(run, run.root, written) && fileServices->KeepsWriteOrder(written);
  for (int32_t i = run.root; i < run.end; ++i) {
    if (!EntryTable[i]->isFolder) continue;
    BeforeStep(progress);
    const Compared result = CompareWithTable(run, i, driveKeeps);
    if (result != Compared::Hidden) ++compared;
    if (result == Compared::Differs) differing->push_back(i);
    StepDone(progress);
  }
  return compared;
}

int32_t WrittenFolderCount(const SaveRun& run) {
  int32_t folders = 0;
  for (int32_t i = run.root; i < run.end; ++i) folders += EntryTable[i]->isFolder ? 1 : 0;
  return folders;
}
