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
// firstText, secondText: the widths the status parts' texts need (0: none).
WindowLayout ComputeLayout(uint32_t width, uint32_t height, int32_t statusHeight, int32_t edge,
                           int32_t firstText = 0, int32_t secondText = 0);

PaneRect ComputeProgressPlace(int32_t clientWidth, int32_t clientHeight, int32_t statusHeight,
                               int32_t edge);
