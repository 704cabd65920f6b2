/*
 * Foretells whether a journal's renames can be made, without renaming anything. The renames are
 * grouped by folder, and the folders are checked one at a time against the geometry reported for
 * them: first whether folders are renamed whole, then whether the slots suffice at the worst
 * moment. The first folder that fails ends the check and is the one put in *problem, which is left
 * alone when nothing fails.
 */
#include "ops/number_room.h"

#include <algorithm>
#include <map>
#include <vector>

#include "model/paths.h"
#include "ops/directory_slots.h"
#include "ops/save_journal.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace {
using Renames = std::vector<const NumberJournal::Rename*>;

// The renames by the folder that holds their entries.
std::map<std::u16string, Renames> ByFolder(const NumberJournal& journal) {
  // The map holds pointers into journal.renames, so the journal must outlive it and stay
  // unchanged.
  std::map<std::u16string, Renames> folders;
  for (const NumberJournal::Rename& rename : journal.renames) folders[rename.folder].push_back(&rename);
  return folders;
}

// Each entry at its largest of the three names, and room for one more of
// them: a rename writes its new entry before it frees the old one.
int64_t PeakSlots(const Renames& renames, const DirectoryGeometry& geometry) {
  int64_t slots = 0;
  int64_t largest = 0;
  for (const NumberJournal::Rename* rename : renames) {
    const int64_t entry = std::max({NameSlots(rename->oldName.c_str(), geometry),
                                    NameSlots(rename->tempName.c_str(), geometry),
                                    NameSlots(rename->newName.c_str(), geometry)});
    slots += entry;
    largest = std::max(largest, entry);
  }
  // Names of 3, 4 and 2 slots for one rename and 2, 2 and 2 for another count 4 + 2, and 4 more
  // for the spare: 10.
  return slots + largest;
}

int32_t FolderFits(const char16_t* folder, const Renames& renames, NumberRoomProblem* problem) {
  DirectoryGeometry geometry{};
  if (!fileServices->DescribeDirectory(folder, &geometry)) return 1;
  const bool renamesAFolder = std::any_of(renames.begin(), renames.end(),
                                          [](const NumberJournal::Rename* rename) { return rename->group == 1; });
  if (renamesAFolder && !geometry.renamesFolders) {
    problem->kind = kNumberFolderRenameUnsafe;
    problem->folder = folder;
    return 0;
  }
  // A limit of 0 is taken as no limit, so nothing is counted.
  if (geometry.slotLimit == 0) return 1;
  // PeakSlots counts the renamed entries already, so their old names are kept out of the listed
  // ones; counting both would refuse folders that have room.
  std::vector<const char16_t*> names;
  for (const NumberJournal::Rename* rename : renames) names.push_back(rename->oldName.c_str());
  const int64_t needed = ListedSlotsBesides(folder, names, geometry) + PeakSlots(renames, geometry);
  if (needed <= geometry.slotLimit) return 1;
  *problem = NumberRoomProblem{kNumberNoRoom, folder, needed, geometry.slotLimit};
  return 0;
}
}  // namespace

int32_t NumberingFits(const char16_t* root, const NumberJournal& journal, NumberRoomProblem* problem) {
  for (const auto& [relative, renames] : ByFolder(journal)) {
    char16_t folder[kMaxPath];
    if (relative.empty())
      CopyText(folder, kMaxPath, root);
    else if (!JournalEntryPath(root, relative, folder))
      continue;
    if (!FolderFits(folder, renames, problem)) return 0;
  }
  return 1;
}
