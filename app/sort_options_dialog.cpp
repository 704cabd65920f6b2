/*
 * Carries the sort options to the dialog and back. EditSortOptions fills a form from the shared
 * sortOptions, shows it, and on OK writes the form back and saves. The dialog works on the copy,
 * so cancelling leaves the options untouched.
 */
#include "app/sort_options_dialog.h"

#include "app/texts.h"
#include "app/widgets.h"
#include "ops/sort_options.h"

void FillSortOptionsForm(SortOptionsForm* form) {
  form->numbers = sortOptions.numbers;
  form->placement = sortOptions.placement;
  CopyText(form->prefixes, kFormListUnits, JoinList(sortOptions.prefixes).c_str());
  CopyText(form->skip, kFormListUnits, JoinList(sortOptions.skip).c_str());
}

void ApplySortOptionsForm(const SortOptionsForm& form) {
  sortOptions.numbers = form.numbers ? 1 : 0;
  // A value that is none of the three choices is ignored and the earlier placement stays.
  if (form.placement == kPlaceFilesFirst || form.placement == kPlaceFoldersFirst || form.placement == kPlaceMixed)
    sortOptions.placement = form.placement;
  sortOptions.prefixes = SplitList(form.prefixes);
  sortOptions.skip = SplitList(form.skip);
}

void EditSortOptions() {
  SortOptionsForm form;
  FillSortOptionsForm(&form);
  if (!ShowSortOptionsDialog(&form)) return;
  ApplySortOptionsForm(form);
  // The options are already in force here, so a failed save costs them at the next start, not now.
  if (!SaveSortOptions())
    ShowMessage(UiText(kTextSortOptionsNotKept), kBoxIconWarning);
}
