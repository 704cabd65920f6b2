/*
 * Works out numbered or unnumbered names from the entry table and plans the renames, with no file
 * touched. PlanNumbering has a Planner gather the entries whose names would change, CheckNames
 * then looks for clashes, and only a plan without a problem gets temporary names. Places and
 * clashes are judged by the table alone, so it has to match the drive.
 */
#include "ops/number_names.h"

#include <algorithm>

#include "model/entry_table.h"
#include "platform/text.h"

namespace {
constexpr size_t kMostPrefixDigits = 3;
constexpr int32_t kLongestName = 255;

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\u3000'; }
bool IsMark(char16_t unit) { return unit == u'-' || unit == u'_' || unit == u'.'; }

// Padded(7, 3) gives "007" and Padded(1234, 3) gives "1234": digits is a least width, and nothing
// is cut off.
std::u16string Padded(int32_t number, int32_t digits) {
  std::u16string text;
  for (int32_t rest = number; rest > 0 || text.empty(); rest /= 10) text.insert(text.begin(), char16_t(u'0' + rest % 10));
  while (static_cast<int32_t>(text.size()) < digits) text.insert(text.begin(), u'0');
  return text;
}

// Wide enough for the highest place, so all numbers in one folder have the same width: 120 files
// with 2 digits wanted give 3.
int32_t DigitsFor(int32_t count, int32_t digits) {
  int32_t needed = 1;
  for (int32_t rest = count; rest >= 10; rest /= 10) ++needed;
  return needed > digits ? needed : digits;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  return CompareTextIgnoreCase(a.c_str(), b.c_str()) == 0;
}

// Climbs to the root at index 0, which adds nothing, so an entry directly in the root has "" as
// its folder. The names are those held before any rename.
std::u16string RelativeFolder(int32_t index) {
  std::u16string path;
  for (int32_t at = index; at > 0; at = EntryTable[at]->parent)
    path = std::u16string(EntryTable[at]->name) + (path.empty() ? u"" : u"/") + path;
  return path;
}

// A temporary name unused among the folder's children.
std::u16string TempName(int32_t folder, int32_t* counter) {
  // The counter runs on through the whole plan, because a temporary name given to an earlier
  // rename is not in the table and the search below would not find it.
  for (;;) {
    const std::u16string name = u"Qelvo_n" + Padded(++*counter, 4) + u".tmp";
    bool taken = false;
    for (int32_t i = folder + 1, end = SubtreeEnd(folder); i < end && !taken; ++i)
      taken = EntryTable[i]->parent == folder && SameName(EntryTable[i]->name, name);
    if (!taken) return name;
  }
}

struct Planner {
  int32_t remove;
  NumberPlan plan;
  int32_t counter = 0;

  void Consider(int32_t index, int32_t number, int32_t digits) {
    const std::u16string name = EntryTable[index]->name;
    const std::u16string renamed = remove ? WithoutNumberPrefix(name) : NumberedName(name, number, digits);
    // An entry already named right needs no rename, yet its place is used up, so those after it
    // keep their numbers.
    if (renamed == name) return;
    plan.renames.push_back({index, RelativeFolder(EntryTable[index]->parent), name, u"", renamed});
  }

  void NumberFilesOf(int32_t folder, int32_t digitsWanted) {
    int32_t files = 0;
    const int32_t end = SubtreeEnd(folder);
    for (int32_t i = folder + 1; i < end; ++i)
      if (EntryTable[i]->parent == folder && !EntryTable[i]->isFolder) ++files;
    const int32_t digits = DigitsFor(files, digitsWanted);
    int32_t place = 0;
    for (int32_t i = folder + 1; i < end; ++i)
      if (EntryTable[i]->parent == folder && !EntryTable[i]->isFolder) Consider(i, ++place, digits);
  }

  // Every new name free in its folder: not held by an entry that keeps its
  // name, not given twice.
  void CheckNames() {
    for (size_t k = 0; k < plan.renames.size() && plan.problem == kPlanFine; ++k) {
      const NumberRename& rename = plan.renames[k];
      const int32_t parent = EntryTable[rename.entry]->parent;
      if (static_cast<int32_t>(rename.newName.size()) > kLongestName) {
        Fail(kPlanPathTooLong, rename);
        return;
      }
      for (int32_t i = parent + 1, end = SubtreeEnd(parent); i < end; ++i) {
        if (EntryTable[i]->parent != parent || i == rename.entry || !SameName(EntryTable[i]->name, rename.newName))
          continue;
        bool renamedToo = false;
        // A name held by an entry that is itself renamed is free, since that entry has left it for
        // its temporary name before any new name is given. This lets "01 A.mp3" and "02 A.mp3"
        // trade places.
        for (const NumberRename& other : plan.renames) renamedToo = renamedToo || other.entry == i;
        if (!renamedToo) Fail(kPlanNameExists, rename);
      }
      for (size_t j = k + 1; j < plan.renames.size(); ++j)
        if (EntryTable[plan.renames[j].entry]->parent == parent && SameName(plan.renames[j].newName, rename.newName))
          Fail(kPlanNameExists, plan.renames[j]);
    }
  }

  void Fail(int32_t problem, const NumberRename& rename) {
    // The first problem found is the one reported.
    if (plan.problem != kPlanFine) return;
    plan.problem = problem;
    plan.problemEntry = rename.entry;
    plan.problemName = rename.newName;
  }

  void GiveTempNames() {
    for (NumberRename& rename : plan.renames) rename.tempName = TempName(EntryTable[rename.entry]->parent, &counter);
  }
};
}  // namespace

std::u16string WithoutNumberPrefix(const std::u16string& name) {
  // Counts up to four digits to tell a longer number from a prefix: "1999 Song.mp3" stops at 4 and
  // comes back whole.
  size_t at = 0;
  while (at < name.size() && at < kMostPrefixDigits + 1 && IsDigit(name[at])) ++at;
  if (at == 0 || at > kMostPrefixDigits) return name;
  size_t rest = at;
  while (rest < name.size() && IsBlank(name[rest])) ++rest;
  const bool blanks = rest > at;
  if (rest < name.size() && IsMark(name[rest])) {
    // "001.mp3": the dot of the extension, not a mark after a number.
    if (name[rest] == u'.' && !blanks && name.find(u'.', rest + 1) == std::u16string::npos) return name;
    // "1.5 Mix.mp3": a number with a fraction, not a prefix.
    if (name[rest] == u'.' && rest + 1 < name.size() && IsDigit(name[rest + 1])) return name;
    ++rest;
    while (rest < name.size() && IsBlank(name[rest])) ++rest;
  } else if (!blanks) {
    // Digits that run straight into the name, as in "50Hz.mp3", are part of it.
    return name;
  }
  if (rest >= name.size() || name[rest] == u'.') return name;  // nothing but a number would be left
  return name.substr(rest);
}

// The old prefix goes first, so numbering again does not pile up numbers: "02 Intro.mp3" at place
// 5 with 3 digits becomes "005 Intro.mp3".
std::u16string NumberedName(const std::u16string& name, int32_t number, int32_t digits) {
  const std::u16string rest = WithoutNumberPrefix(name);
  const std::u16string prefix = Padded(number, digits);
  // A name that is only a number and its extension keeps that form.
  size_t digitsAtFront = 0;
  while (digitsAtFront < rest.size() && IsDigit(rest[digitsAtFront])) ++digitsAtFront;
  // The number is replaced only if no prefix was taken off: "7.mp3" at place 12 becomes "012.mp3",
  // but "01 - 99.mp3" leaves "99.mp3", whose 99 is the title, and becomes "012 99.mp3".
  if (rest == name && digitsAtFront > 0 && digitsAtFront <= kMostPrefixDigits &&
      (digitsAtFront == rest.size() ||
       (rest[digitsAtFront] == u'.' && rest.find(u'.', digitsAtFront + 1) == std::u16string::npos)))
    return prefix + rest.substr(digitsAtFront);
  return prefix + u" " + rest;
}

NumberPlan PlanNumbering(int32_t folder, int32_t wholeTree, int32_t remove, const PlayerLimits& limits) {
  Planner planner{remove, {}};
  // An index outside the table or that of a file gives an empty plan with no problem set.
  if (folder < 0 || folder >= entryCount || !EntryTable[folder]->isFolder) return planner.plan;
  if (!wholeTree) {
    planner.NumberFilesOf(folder, limits.fileDigits);
  } else {
    int32_t folders = 0;
    for (int32_t i = 1; i < entryCount; ++i)
      if (EntryTable[i]->isFolder && EntryTable[i]->parent == 0) ++folders;
    const int32_t digits = DigitsFor(folders, limits.folderDigits);
    int32_t place = 0;
    // Starts at the root so that its own files are numbered too; the root itself gets no number.
    for (int32_t i = 0; i < entryCount; ++i) {
      if (!EntryTable[i]->isFolder) continue;
      if (i > 0 && EntryTable[i]->parent == 0) planner.Consider(i, ++place, digits);
      planner.NumberFilesOf(i, limits.fileDigits);
    }
    // The root's files were gathered before the folders that precede them in the table, so the
    // order is put right here.
    std::stable_sort(planner.plan.renames.begin(), planner.plan.renames.end(),
                     [](const NumberRename& a, const NumberRename& b) { return a.entry < b.entry; });
  }
  planner.CheckNames();
  if (planner.plan.problem == kPlanFine) planner.GiveTempNames();
  return planner.plan;
}
