/*
 * Sets the times of the written files in play order when timesInOrder is on, and warns with the
 * path and cause when that fails.
 */
#include "app/workers/save_times.h"

#include "app/texts.h"
#include "app/widgets.h"
#include "app/workers/save_outcome.h"
#include "ops/play_order_times.h"
#include "platform/fs.h"

void PutTimesInPlayOrder(int32_t root, int32_t end) {
  if (!timesInOrder) return;
  char16_t path[kMaxPath] = u"";
  FsFailure failure{};
  if (SetTimesInPlayOrder(root, end, path, &failure)) return;
  char16_t text[2 * kMaxPath + 160];
  FormatText(text, 2 * kMaxPath + 160, UiText(kTextFailSetTimes), path,
             ReasonPhrase(failure, UiText(kTextReasonNotWritten)));
  ShowMessage(text, kBoxIconWarning);
}
