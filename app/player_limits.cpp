/*
 * Turns the breaks that CheckPlayerLimits finds into text and shows it, as the check command's
 * report or as the question before a save. Both go the same way: LoadedTreeBreaks collects the
 * breaks, DescribePlayerBreaks makes a line of each up to a given count, and the lines go into a
 * message with the profile's title and the full number of breaks. Without breaks the check says
 * so, while the save goes on unasked.
 */
#include "app/player_limits.h"

#include "app/texts.h"
#include "app/widgets.h"
#include "model/entry_table.h"

namespace {
constexpr size_t kLinesInCheck = 40;
constexpr size_t kLinesInQuestion = 5;

// The buffer is sized from its parts: the 64 spare units hold the two numbers, at most 11 units
// each, and the closing null. FormatText's result then trims the string to the text written; zero
// or less gives an empty string.
std::u16string Formatted(const char16_t* format, const char16_t* text, int32_t a, int32_t b, size_t extra = 0) {
  std::u16string out(TextLength(format) + TextLength(text) + extra + 64, u'\0');
  const int length = FormatText(out.data(), static_cast<int>(out.size()), format, text, a, b);
  out.resize(length > 0 ? length : 0);
  return out;
}

// Pads with zeros on the left and never cuts: 7 with 3 digits gives 007, 1234 with 3 digits stays
// 1234.
std::u16string NumberText(int32_t number, int32_t digits) {
  std::u16string text = std::u16string(16, u'\0');
  FormatText(text.data(), 16, u"%i", number);
  text.resize(TextLength(text.c_str()));
  while (static_cast<int32_t>(text.size()) < digits) text.insert(text.begin(), u'0');
  return text;
}
}  // namespace

const char16_t* PlayerProfileTitle(int32_t profile) {
  switch (profile) {
    case kPlayerCar: return UiText(kTextPlayerCar);
    case kPlayerIndex: return UiText(kTextPlayerIndex);
    case kPlayerCustom: return UiText(kTextPlayerCustom);
    default: return UiText(kTextPlayerGeneric);
  }
}

std::u16string DescribePlayerBreak(const PlayerBreak& each) {
  char16_t path[kMaxPath];
  if (!BuildEntryPath(each.entry, path)) CopyText(path, kMaxPath, EntryTable[each.entry]->name);
  const PlayerLimits limits = PlayerLimitsInForce();
  switch (each.kind) {
    case kBreakTooManyFiles: return Formatted(UiText(kTextBreakTooManyFiles), path, each.found, each.limit);
    case kBreakTooManyFolders: return Formatted(UiText(kTextBreakTooManyFolders), path, each.found, each.limit);
    case kBreakTooDeep: return Formatted(UiText(kTextBreakTooDeep), path, each.found, each.limit);
    case kBreakNameTooLong: return Formatted(UiText(kTextBreakNameTooLong), path, each.found, each.limit);
    case kBreakNotAudio: return Formatted(UiText(kTextBreakNotAudio), path, 0, 0);
    default: {
      // These lines show the number itself, padded to the width that the limits in force set for
      // folders or for files, instead of a found count and a limit.
      const int32_t digits = each.kind == kBreakFolderNumber ? limits.folderDigits : limits.fileDigits;
      const std::u16string number = NumberText(each.found, digits);
      std::u16string out(TextLength(UiText(kTextBreakNumber)) + TextLength(path) + number.size() + 8, u'\0');
      const int length = FormatText(out.data(), static_cast<int>(out.size()), UiText(kTextBreakNumber), path,
                                    number.c_str());
      out.resize(length > 0 ? length : 0);
      return out;
    }
  }
}

std::u16string DescribePlayerBreaks(const std::vector<PlayerBreak>& breaks, size_t count) {
  std::u16string lines;
  for (size_t k = 0; k < breaks.size() && k < count; ++k) {
    if (!lines.empty()) lines += u'\n';
    lines += DescribePlayerBreak(breaks[k]);
  }
  // With 45 breaks and a count of 40, 40 lines are followed by one that tells of 5 more.
  if (breaks.size() > count) {
    char16_t more[64];
    FormatText(more, 64, UiText(kTextCheckPlayerMore), static_cast<int32_t>(breaks.size() - count));
    lines += u'\n';
    lines += more;
  }
  return lines;
}

std::vector<PlayerBreak> LoadedTreeBreaks(int32_t root) {
  // A root outside the table gives no breaks, which ConfirmPlayerLimitsBeforeSave takes as leave
  // to go on.
  if (entryCount <= 0 || root < 0 || root >= entryCount) return {};
  return CheckPlayerLimits(PlayerLimitsInForce(), root);
}

void ShowPlayerCheck() {
  // Tested here as well, since LoadedTreeBreaks returns nothing for an empty table and the user
  // would be told that nothing breaks.
  if (entryCount <= 0) return;
  const std::vector<PlayerBreak> breaks = LoadedTreeBreaks();
  const char16_t* title = PlayerProfileTitle(playerSetting.profile);
  if (breaks.empty()) {
    const std::u16string text = Formatted(UiText(kTextCheckPlayerNone), title, 0, 0);
    widgetServices->ShowMessage(text.c_str(), kBoxOk);
    return;
  }
  const std::u16string lines = DescribePlayerBreaks(breaks, kLinesInCheck);
  std::u16string text(TextLength(UiText(kTextCheckPlayerFound)) + TextLength(title) + lines.size() + 32, u'\0');
  const int length = FormatText(text.data(), static_cast<int>(text.size()), UiText(kTextCheckPlayerFound), title,
                                static_cast<int32_t>(breaks.size()), lines.c_str());
  text.resize(length > 0 ? length : 0);
  widgetServices->ShowMessage(text.c_str(), kBoxOk | kBoxIconWarning);
}

int32_t ConfirmPlayerLimitsBeforeSave(int32_t root) {
  const std::vector<PlayerBreak> breaks = LoadedTreeBreaks(root);
  if (breaks.empty()) return 1;
  const char16_t* title = PlayerProfileTitle(playerSetting.profile);
  const std::u16string lines = DescribePlayerBreaks(breaks, kLinesInQuestion);
  std::u16string text(TextLength(UiText(kTextAskSaveBreaksPlayer)) + TextLength(title) + lines.size() + 32, u'\0');
  const int length = FormatText(text.data(), static_cast<int>(text.size()), UiText(kTextAskSaveBreaksPlayer), title,
                                static_cast<int32_t>(breaks.size()), lines.c_str());
  text.resize(length > 0 ? length : 0);
  return widgetServices->ShowMessage(text.c_str(), kBoxYesNo | kBoxIconQuestion) == kAnswerYes;
}
