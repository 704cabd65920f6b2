/*
 * Moves the sort, player and file-time options between the globals that hold them and a form the
 * dialog edits. EditSortOptions fills the form, shows it, and on OK applies it, refreshes the
 * status bar when entries are loaded, and saves the three groups of options. Cancelling leaves the
 * options as they were.
 */
#include "app/sort_options_dialog.h"

#include "app/texts.h"
#include "app/widgets.h"
#include "ops/play_order_times.h"
#include "app/view/status.h"
#include "model/entry_table.h"
#include "ops/player_profiles.h"
#include "ops/sort_options.h"

namespace {
constexpr char16_t kShownBlank = u'\u2423';

// Copies at most units - 1 units and closes with a null: with units 4, ShowBlanks turns "a bcd"
// into "a␣b".
void ReplaceUnit(char16_t* out, int32_t units, const char16_t* text, char16_t from, char16_t to) {
  if (units <= 0) return;
  int32_t i = 0;
  for (; i < units - 1 && text[i] != 0; ++i) out[i] = text[i] == from ? to : text[i];
  out[i] = 0;
}

// The 16 units, the size of the form's number fields, hold any int32_t: the longest takes 11 and a
// null.
void FillLimit(char16_t* out, int32_t value) { FormatText(out, 16, u"%i", value); }
}  // namespace

void ShowBlanks(char16_t* out, int32_t units, const char16_t* list) {
  ReplaceUnit(out, units, list, u' ', kShownBlank);
}

void TypedBlanks(char16_t* out, int32_t units, const char16_t* shown) {
  // A blank typed as such is copied unchanged, so both marks end as a blank.
  ReplaceUnit(out, units, shown, kShownBlank, u' ');
}

void FillSortOptionsForm(SortOptionsForm* form) {
  form->numbers = sortOptions.numbers;
  form->placement = sortOptions.placement;
  CopyText(form->prefixes, kFormListUnits, JoinList(sortOptions.prefixes).c_str());
  CopyText(form->skip, kFormListUnits, JoinList(sortOptions.skip).c_str());
  form->timesInOrder = timesInOrder;
  form->foldersOfFolders = sortOptions.foldersOfFolders;
  form->player = playerSetting.profile;
  FillLimit(form->playerFiles, playerSetting.files);
  FillLimit(form->playerFolders, playerSetting.folders);
  FillLimit(form->playerDepth, playerSetting.depth);
}

void ApplySortOptionsForm(const SortOptionsForm& form) {
  sortOptions.numbers = form.numbers ? 1 : 0;
  // A value outside the three choices keeps the placement in force.
  if (form.placement == kPlaceFilesFirst || form.placement == kPlaceFoldersFirst || form.placement == kPlaceMixed)
    sortOptions.placement = form.placement;
  sortOptions.prefixes = SplitList(form.prefixes);
  sortOptions.skip = SplitList(form.skip);
  timesInOrder = form.timesInOrder ? 1 : 0;
  sortOptions.foldersOfFolders = form.foldersOfFolders ? 1 : 0;
  if (form.player >= 0 && form.player < kPlayerProfileCount) playerSetting.profile = form.player;
  // A number that cannot be read keeps the one in force.
  ParseLimit(form.playerFiles, &playerSetting.files);
  ParseLimit(form.playerFolders, &playerSetting.folders);
  ParseLimit(form.playerDepth, &playerSetting.depth);
}

void EditSortOptions() {
  SortOptionsForm form;
  FillSortOptionsForm(&form);
  if (!widgetServices->ShowSortOptionsDialog(&form)) return;
  ApplySortOptionsForm(form);
  if (entryCount > 0) ShowStatus(nullptr);  // the count of what breaks the player's limits
  // Both of these saves run before the test: inside it, || would skip them once SaveSortOptions
  // had failed.
  const int32_t playerKept = SavePlayerSetting();
  const int32_t timesKept = SaveTimesOption();
  if (!SaveSortOptions() || !playerKept || !timesKept)
    widgetServices->ShowMessage(UiText(kTextSortOptionsNotKept), kBoxIconWarning);
}
