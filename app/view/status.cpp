#include "app/view/status.h"

#include "app/widgets.h"
#include "model/entry_table.h"
#include "app/texts.h"

void ShowStatus(const char16_t* text) {
  if (text != nullptr) {
    StatusSetText(0, text);
    return;
  }
  const int32_t folders = TreeCount();
  char16_t counts[kMaxPath];
  FormatText(counts, kMaxPath, UiText(kTextStatusTreeCounts), folders, entryCount - folders);
  StatusSetText(0, counts);
}
