// Layout of the main window and the progress bar.
#pragma once
#include <cstdint>

#include "app/widgets.h"

extern ProgressBar progressBar;  // the current worker's bar, 0 for none

void LayoutWindow(uint32_t wParam, uint32_t lParam);
void CreateProgressBar();

// The rectangles LayoutWindow gives, as a pure function of the client size.
struct PaneRect {
  int32_t x, y, width, height;
};
struct WindowLayout {
  int32_t statusRightEdges[2];
  PaneRect tree, list, progress;
};
WindowLayout ComputeLayout(uint32_t width, uint32_t height, int32_t statusHeight, int32_t edge);
PaneRect ComputeProgressPlace(int32_t clientWidth, int32_t clientHeight, int32_t statusHeight,
                               int32_t edge);
