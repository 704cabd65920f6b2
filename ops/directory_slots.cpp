/*
 * Works out how many directory slots names take on FAT and exFAT, from the text of the name and
 * the folder's geometry alone. The same count serves a single name and the sum over a folder's
 * listing, where names the caller already knows are left out so that they can be counted
 * separately.
 */
#include "ops/directory_slots.h"

#include <set>
#include <string>

#include "model/paths.h"

namespace {
bool IsShortNameUnit(char16_t unit, bool* upper, bool* lower) {
  // The assignment is meant: it notes the case seen and returns true.
  if (unit >= u'A' && unit <= u'Z') return *upper = true;
  if (unit >= u'a' && unit <= u'z') return *lower = true;
  if (unit >= u'0' && unit <= u'9') return true;
  for (const char16_t* allowed = u"!#$%&'()-@^_`{}~"; *allowed != 0; ++allowed)
    if (unit == *allowed) return true;
  return false;
}

// An 8.3 name the driver stores in its short entry alone: one case in each
// part (upper case only where the driver keeps no lower-case flags).
bool StoredShort(const char16_t* name, ShortNames rule) {
  if (rule == ShortNames::Never) return false;
  const int32_t length = TextLength(name);
  int32_t dot = -1;
  for (int32_t k = 0; k < length; ++k)
    if (name[k] == u'.') {
      if (dot >= 0) return false;
      dot = k;
    }
  const int32_t base = dot < 0 ? length : dot;
  const int32_t extension = dot < 0 ? 0 : length - dot - 1;
  // Names such as ".mp3" (empty base) and "name." (dot with nothing after it) need a long name.
  if (base < 1 || base > 8 || extension > 3 || (dot >= 0 && extension == 0)) return false;
  bool upper[2] = {false, false}, lower[2] = {false, false};
  for (int32_t k = 0; k < length; ++k) {
    if (k == dot) continue;
    const int part = dot >= 0 && k > dot ? 1 : 0;
    if (!IsShortNameUnit(name[k], &upper[part], &lower[part])) return false;
  }
  for (int part = 0; part < 2; ++part) {
    // "Track.mp3" mixes cases in its base and needs a long name; "TRACK.mp3" has one case in each
    // part and passes under UpperOrLowerCase.
    if (upper[part] && lower[part]) return false;
    if (lower[part] && rule != ShortNames::UpperOrLowerCase) return false;
  }
  return true;
}

}  // namespace

uint32_t NameSlots(const char16_t* name, const DirectoryGeometry& geometry) {
  const uint32_t length = static_cast<uint32_t>(TextLength(name));
  // Rounds up: 15 units take 2 + 1 slots, 16 take 2 + 2.
  if (geometry.format == DirectoryFormat::Exfat) return 2 + (length + 14) / 15;
  if (StoredShort(name, geometry.shortNames)) return 1;
  // Rounds up too: 13 units take 1 + 1 slots, 14 take 1 + 2.
  return 1 + (length + 12) / 13;
}

int64_t ListedSlotsBesides(const char16_t* folder, const std::vector<const char16_t*>& known,
                           const DirectoryGeometry& geometry) {
  // Names match unit for unit here, case included.
  std::set<std::u16string> names(known.begin(), known.end());
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, folder)) return 0;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  // A folder that cannot be listed counts as holding nothing else.
  if (search == nullptr) return 0;
  int64_t slots = 0;
  do {
    // A FAT subfolder's dots are entries of their own; a root has none.
    if (TextEqual(found.name, u".") || TextEqual(found.name, u"..")) {
      slots += geometry.format == DirectoryFormat::Fat && !geometry.fixedSize ? 1 : 0;
      continue;
    }
    if (names.count(found.name) == 0) slots += NameSlots(found.name, geometry);
  } while (fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return slots;
}

