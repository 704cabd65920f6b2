/*
 * Holds the one set of sort choices in use, moves it between memory and the text settings, and
 * answers from it whether a batch passes a folder over. Loading starts from the defaults and lays
 * over them what can be read; saving writes the values back in the same form. Lists travel as
 * joined text through SplitList and JoinList, the placement as a word through PlacementName and
 * ParsePlacement.
 */
#include "ops/sort_options.h"

#include "platform/settings.h"
#include "platform/text.h"

SortOptions sortOptions = DefaultSortOptions();

namespace {
constexpr char16_t kNumbersSetting[] = u"Sort/numbers";
constexpr char16_t kPlacementSetting[] = u"Sort/placement";
constexpr char16_t kPrefixesSetting[] = u"Sort/prefixes";
constexpr char16_t kSkipSetting[] = u"Sort/skip";
constexpr char16_t kFoldersOfFoldersSetting[] = u"Sort/foldersOfFolders";
constexpr int kSettingUnits = 1040;  // a list of prefixes or names to skip

// Goes through the text comparison one unit at a time, so that patterns ignore case by the same
// function as plain names.
bool SameUnitIgnoringCase(char16_t a, char16_t b) {
  if (a == b) return true;
  const char16_t x[2] = {a, 0};
  const char16_t y[2] = {b, 0};
  return CompareTextIgnoreCase(x, y) == 0;
}

// '*' any run of units, '?' one unit, everything else itself (case ignored).
bool MatchesPattern(const char16_t* name, const char16_t* pattern) {
  // The latest '*' and where in name the rest after it was last tried. On a mismatch the star
  // takes one unit more: "*ab" on "aab" fails at the second a, then matches from there.
  const char16_t* star = nullptr;
  const char16_t* resume = nullptr;
  while (*name) {
    if (*pattern == u'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == u'?' || SameUnitIgnoringCase(*pattern, *name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == u'*') ++pattern;
  // With name used up only stars may be left, so "mcd?" does not match "mcd".
  return *pattern == 0;
}

bool HasWildcard(const std::u16string& pattern) {
  return pattern.find_first_of(u"*?") != std::u16string::npos;
}
}  // namespace

SortOptions DefaultSortOptions() { return {0, kPlaceFilesFirst, {u"the ", u"a "}, {u"mcd"}, 0}; }

std::vector<std::u16string> SplitList(const char16_t* text) {
  std::vector<std::u16string> list;
  std::u16string part;
  for (const char16_t* p = text; ; ++p) {
    // The terminator closes the last part as a separator does; spaces stay, as prefixes such as
    // "the " need them.
    if (*p == u'|' || *p == 0) {
      if (!part.empty()) list.push_back(part);
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return list;
}

std::u16string JoinList(const std::vector<std::u16string>& list) {
  std::u16string text;
  for (const std::u16string& part : list) text += (text.empty() ? u"" : u"|") + part;
  return text;
}

// placement is left alone when no word fits, so a load keeps its default.
int32_t ParsePlacement(const char16_t* text, int32_t* placement) {
  for (int32_t value : {kPlaceFilesFirst, kPlaceFoldersFirst, kPlaceMixed}) {
    if (TextEqual(text, PlacementName(value))) {
      *placement = value;
      return 1;
    }
  }
  return 0;
}

const char16_t* PlacementName(int32_t placement) {
  switch (placement) {
    case kPlaceFoldersFirst: return u"folders";
    case kPlaceMixed: return u"mixed";
    // An unknown number is written as files, a word ParsePlacement takes back.
    default: return u"files";
  }
}

int32_t SkippedByBatch(const char16_t* name) {
  for (const std::u16string& pattern : sortOptions.skip) {
    // A plain name compares as the text comparison does, so "mcd" matches as it always has.
    if (HasWildcard(pattern) ? MatchesPattern(name, pattern.c_str())
                             : CompareTextIgnoreCase(name, pattern.c_str()) == 0)
      return 1;
  }
  return 0;
}

void LoadSortOptions() {
  sortOptions = DefaultSortOptions();
  char16_t value[kSettingUnits];
  if (ReadSetting(kNumbersSetting, value, kSettingUnits)) {
    if (TextEqual(value, u"true")) sortOptions.numbers = 1;
    if (TextEqual(value, u"false")) sortOptions.numbers = 0;
  }
  if (ReadSetting(kPlacementSetting, value, kSettingUnits)) ParsePlacement(value, &sortOptions.placement);
  if (ReadSetting(kPrefixesSetting, value, kSettingUnits)) sortOptions.prefixes = SplitList(value);
  if (ReadSetting(kSkipSetting, value, kSettingUnits)) sortOptions.skip = SplitList(value);
  if (ReadSetting(kFoldersOfFoldersSetting, value, kSettingUnits)) {
    if (TextEqual(value, u"true")) sortOptions.foldersOfFolders = 1;
    if (TextEqual(value, u"false")) sortOptions.foldersOfFolders = 0;
  }
}

int32_t SaveSortOptions() {
  int32_t saved = WriteSetting(kNumbersSetting, sortOptions.numbers ? u"true" : u"false");
  // &= and not &&: one failed write does not keep the others from being tried.
  saved &= WriteSetting(kPlacementSetting, PlacementName(sortOptions.placement));
  saved &= WriteSetting(kPrefixesSetting, JoinList(sortOptions.prefixes).c_str());
  saved &= WriteSetting(kSkipSetting, JoinList(sortOptions.skip).c_str());
  saved &= WriteSetting(kFoldersOfFoldersSetting, sortOptions.foldersOfFolders ? u"true" : u"false");
  return saved;
}
