/*
 * Puts up the folder picker for a save, its title formatted from two texts chosen by mode; any
 * mode other than Complete gets the copy-destination wording.
 */
#include "app/workers/destination.h"

#include "app/texts.h"
#include "app/widgets.h"
#include "ops/save_passes.h"

int32_t PickSaveFolder(int32_t mode, char16_t* folder) {
  constexpr int kTitleUnits = 512;
  char16_t title[kTitleUnits];
  if (mode == Complete) {
    FormatText(title, kTitleUnits, UiText(kTextPickTempLocation), UiText(kTextPickTempLocationNoun));
  } else {
    FormatText(title, kTitleUnits, UiText(kTextPickCopyDestination), UiText(kTextPickCopyDestinationNoun));
  }
  return widgetServices->BrowseForFolder(folder, title);
}
