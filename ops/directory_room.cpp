#include "ops/directory_room.h"

#include "ops/directory_slots.h"

#include <cstddef>
#include <string>

#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/save_journal.h"

namespace {
constexpr uint32_t kFatFolderSlots = 65536;
constexpr uint32_t kDotEntries = 2;

uint32_t FolderLimit(const DirectoryGeometry& geometry) {
  if (geometry.format == DirectoryFormat::Fat) return kFatFolderSlots;
  return geometry.format == DirectoryFormat::Exfat ? geometry.slotLimit : 0;
}

std::vector<const char16_t*> ChildNames(int32_t folder) {
  std::vector<const char16_t*> names;
  const int32_t end = SubtreeEnd(folder);
  for (int32_t child = folder + 1; child < end; child = SubtreeEnd(child)) names.push_back(EntryTable[child]->name);
  return names;
}

int64_t SlotsOf(const std::vector<const char16_t*>& names, const DirectoryGeometry& geometry) {
  int64_t slots = 0;
  for (const char16_t* name : names) slots += NameSlots(name, geometry);
  return slots;
}

void Short(RoomShortage* shortage, const char16_t* folder, int64_t needed, int64_t available) {
  CopyText(shortage->folder, kMaxPath, folder);
  shortage->needed = needed;
  shortage->available = available;
}

// The folders below root made anew, each holding its children and its dots,
// on a drive of this geometry (base: where the copies of root's entries go).
int32_t NewFoldersFit(const SaveRun& run, const char16_t* base, const DirectoryGeometry& geometry,
                      RoomShortage* shortage) {
  const uint32_t limit = FolderLimit(geometry);
  if (limit == 0) return 1;
  for (int32_t i = run.root + 1; i < run.end; ++i) {
    if (!EntryTable[i]->isFolder) continue;
    const int64_t needed = kDotEntries + SlotsOf(ChildNames(i), geometry);
    if (needed <= limit) continue;
    char16_t path[kMaxPath];
    char16_t source[kMaxPath];
    if (!BuildEntryPath(i, source) || !JoinPath(path, kMaxPath, base, source + run.rootLength + 1))
      CopyText(path, kMaxPath, EntryTable[i]->name);
    Short(shortage, path, needed, limit);
    return 0;
  }
  return 1;
}

int64_t JournalSlots(const DirectoryGeometry& geometry) {
  return NameSlots(kJournalName, geometry) + NameSlots(NextJournalPath(kJournalName).c_str(), geometry);
}

// The folder the root's entries are written into, kept as it is: what it
// already holds beside them, what the run puts there, and the entries.
int32_t WrittenFolderFits(const SaveRun& run, const char16_t* folder, int64_t runSlots,
                          const std::vector<const char16_t*>& entries, RoomShortage* shortage) {
  DirectoryGeometry geometry{};
  if (!fileServices->DescribeDirectory(folder, &geometry) || geometry.slotLimit == 0) return 1;
  const int64_t needed = ListedSlotsBesides(folder, entries, geometry) + runSlots + SlotsOf(entries, geometry);
  if (needed <= geometry.slotLimit) return NewFoldersFit(run, folder, geometry, shortage);
  Short(shortage, folder, needed, geometry.slotLimit);
  return 0;
}

// The work folder, made as a new folder in location, holding the root's entries.
int32_t WorkFolderFits(const SaveRun& run, const std::vector<const char16_t*>& entries, RoomShortage* shortage) {
  DirectoryGeometry geometry{};
  if (!fileServices->DescribeDirectory(run.location, &geometry)) return 1;
  const uint32_t limit = FolderLimit(geometry);
  if (geometry.slotLimit > 0 && run.mode == Complete) {
    // The temporary folder and the journal beside it, in the folder chosen.
    const std::vector<const char16_t*> none;
    const int64_t needed = ListedSlotsBesides(run.location, none, geometry) + NameSlots(kWorkFolderName, geometry) +
                           JournalSlots(geometry);
    if (needed > geometry.slotLimit) {
      Short(shortage, run.location, needed, geometry.slotLimit);
      return 0;
    }
  }
  if (limit == 0) return 1;
  const int64_t needed = kDotEntries + SlotsOf(entries, geometry) + (run.mode == Quick ? JournalSlots(geometry) : 0);
  char16_t work[kMaxPath];
  if (!JoinPath(work, kMaxPath, run.location, kWorkFolderName)) return 1;
  if (needed > limit) {
    Short(shortage, work, needed, limit);
    return 0;
  }
  return NewFoldersFit(run, work, geometry, shortage);
}
}  // namespace

int32_t RefillFits(const SaveRun& run, RoomShortage* shortage) {
  const std::vector<const char16_t*> entries = ChildNames(run.root);
  if (run.mode == Copy) {
    DirectoryGeometry geometry{};
    if (!fileServices->DescribeDirectory(run.workFolder, &geometry)) return 1;
    return WrittenFolderFits(run, run.workFolder, JournalSlots(geometry), entries, shortage);
  }
  // The work folder (a complete save: the folder of its journal) stays in
  // the saved folder, and passes to its front under a longer name.
  DirectoryGeometry geometry{};
  if (!fileServices->DescribeDirectory(run.rootPath, &geometry)) return 1;
  const int64_t runSlots = NameSlots(kWorkFolderName, geometry) + 2 * NameSlots(kFrontWorkFolderName, geometry);
  return WrittenFolderFits(run, run.rootPath, runSlots, entries, shortage) && WorkFolderFits(run, entries, shortage);
}
