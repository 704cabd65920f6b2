/*
 * Writes status part 0, either the caller's text or counts taken at the moment of the call.
 */
#include "app/view/status.h"

#include "app/widgets.h"
#include "model/entry_table.h"
#include "app/texts.h"
#include "ops/mac_leftovers.h"

void ShowStatus(const char16_t* text) {
  if (text != nullptr) {
    StatusSetText(0, text);
    return;
  }
  // One node per folder makes entryCount minus this the file count, so the tree must already match
  // the table.
  const int32_t folders = TreeCount();
  char16_t counts[kMaxPath];
  const int32_t leftovers = CountMacLeftovers();
  if (leftovers > 0)
    FormatText(counts, kMaxPath, UiText(kTextStatusTreeCountsWithMacLeftovers), folders, entryCount - folders,
               leftovers);
  else
    FormatText(counts, kMaxPath, UiText(kTextStatusTreeCounts), folders, entryCount - folders);
  StatusSetText(0, counts);
}
