/*
 * Walks a subtree once in table order and collects what breaks the given limits. The walk counts
 * as it goes, so it relies on each folder standing before what it holds. Totals are known only at
 * its end: the number of folders is then filled into the break already made, and file counts are
 * added as breaks of their own and sorted into place.
 */
#include "ops/player_check.h"

#include <algorithm>

#include "model/entry_table.h"
#include "ops/audio_files.h"
#include "platform/text.h"

namespace {
bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

struct Walk {
  const PlayerLimits& limits;
  std::vector<PlayerBreak> breaks;
  std::vector<int32_t> level;       // per table index, folders only; the checked root is 1
  std::vector<int32_t> files;       // per table index, the files a folder holds
  std::vector<int32_t> rootFolder;  // per table index, the place among the root's folders
};

void CheckName(Walk& walk, int32_t index) {
  const int32_t length = TextLength(EntryTable[index]->name);
  if (walk.limits.nameLength > 0 && length > walk.limits.nameLength)
    walk.breaks.push_back({kBreakNameTooLong, index, length, walk.limits.nameLength});
}

void CheckFolder(Walk& walk, int32_t index, int32_t root, int32_t* folders) {
  const int32_t parent = EntryTable[index]->parent;
  walk.level[index] = walk.level[parent] + 1;
  ++*folders;
  // Only the folder that passes the limit is reported: a limit of 2 with 5 folders gives one
  // break, at the third. Its found value of 0 is replaced by the total, 5, after the walk.
  if (walk.limits.folders > 0 && *folders == walk.limits.folders + 1)
    walk.breaks.push_back({kBreakTooManyFolders, index, 0, walk.limits.folders});
  // Only the topmost folder too deep is named: what it holds goes with it.
  if (walk.limits.depth > 0 && walk.level[index] == walk.limits.depth + 1)
    walk.breaks.push_back({kBreakTooDeep, index, walk.level[index], walk.limits.depth});
  if (walk.limits.indexRules && parent == root) {
    const int32_t place = ++walk.rootFolder[root];
    if (!StartsWithNumber(EntryTable[index]->name, place, walk.limits.folderDigits))
      walk.breaks.push_back({kBreakFolderNumber, index, place, walk.limits.folders});
  }
  CheckName(walk, index);
}

void CheckFile(Walk& walk, int32_t index) {
  const int32_t parent = EntryTable[index]->parent;
  // Each file takes a place, audio or not: with 3 digits, after 001.mp3 a cover.jpg is file 2, and
  // the next must start with 003.
  const int32_t place = ++walk.files[parent];
  CheckName(walk, index);
  if (!walk.limits.indexRules) return;
  if (!IsAudioFileName(EntryTable[index]->name)) {
    walk.breaks.push_back({kBreakNotAudio, index, place, 0});
    return;
  }
  if (!StartsWithNumber(EntryTable[index]->name, place, walk.limits.fileDigits))
    walk.breaks.push_back({kBreakFileNumber, index, place, walk.limits.filesPerFolder});
}

// One break per folder that holds too many files, beside the folder's own.
void CheckFileCounts(Walk& walk, int32_t root, int32_t end) {
  if (walk.limits.filesPerFolder <= 0) return;
  for (int32_t i = root; i < end; ++i)
    if (EntryTable[i]->isFolder && walk.files[i] > walk.limits.filesPerFolder)
      walk.breaks.push_back({kBreakTooManyFiles, i, walk.files[i], walk.limits.filesPerFolder});
  // The sort is stable, so a folder's breaks from the walk stay before its file count. Without a
  // file limit there is nothing to sort, as the walk's breaks are in table order already.
  std::stable_sort(walk.breaks.begin(), walk.breaks.end(),
                   [](const PlayerBreak& a, const PlayerBreak& b) { return a.entry < b.entry; });
}
}  // namespace

int32_t StartsWithNumber(const char16_t* name, int32_t number, int32_t digits) {
  int32_t value = 0;
  for (int32_t k = 0; k < digits; ++k) {
    // The terminator is no digit, so a name shorter than digits ends the loop here.
    if (!IsDigit(name[k])) return 0;
    value = value * 10 + (name[k] - u'0');
  }
  // With 3 digits, "007 x" matches 7, while "07 x" and "0071" do not.
  return value == number && !IsDigit(name[digits]);
}

std::vector<PlayerBreak> CheckPlayerLimits(const PlayerLimits& limits, int32_t root) {
  if (root < 0 || root >= entryCount || !HasPlayerLimits(limits)) return {};
  const int32_t end = SubtreeEnd(root);
  Walk walk{limits, {}, std::vector<int32_t>(entryCount, 0), std::vector<int32_t>(entryCount, 0),
            std::vector<int32_t>(entryCount, 0)};
  walk.level[root] = 1;
  int32_t folders = 0;
  for (int32_t i = root + 1; i < end; ++i) {
    if (EntryTable[i]->isFolder)
      CheckFolder(walk, i, root, &folders);
    else
      CheckFile(walk, i);
  }
  for (PlayerBreak& each : walk.breaks)
    if (each.kind == kBreakTooManyFolders) each.found = folders;
  CheckFileCounts(walk, root, end);
  return walk.breaks;
}
