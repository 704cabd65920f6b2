/*
 * Places the tree, the list, the status parts and the progress bar for a given client size.
 * LayoutWindow applies the rectangles that ComputeLayout works out without touching a widget.
 * ComputeProgressPlace serves both a resize and CreateProgressBar, so a new bar appears where the
 * next layout would put it.
 */
#include "app/view/layout.h"

#include "model/entry_table.h"
#include "app/view/content_list.h"
#include "app/view/status.h"

ProgressBar progressBar = 0;

PaneRect ComputeProgressPlace(int32_t clientWidth, int32_t clientHeight, int32_t statusHeight,
                               int32_t edge) {
  // Keeps the bar in the right part of the first two fifths: for width 1000 and edge 2, p is 396,
  // so x is 237 and the width 158, ending at 395.
  const int32_t p = 2 * clientWidth / 5 - 2 * edge;
  return {3 * p / 5, clientHeight - statusHeight + 2 * edge, 2 * p / 5, statusHeight - 2 * edge};
}

WindowLayout ComputeLayout(uint32_t width, uint32_t height, int32_t statusHeight, int32_t edge, int32_t firstText,
                           int32_t secondText) {
  const int32_t w = static_cast<int32_t>(width);
  const int32_t h = static_cast<int32_t>(height);
  WindowLayout layout;
  ComputeStatusEdges(w, firstText, secondText, layout.statusRightEdges);
  // Two fifths to the tree and three to the list, with a gap of 3: for 1000, the tree is 398 wide
  // and the list runs from 401 to 999.
  const int32_t treeWidth = (2 * w - 6) / 5;
  const int32_t paneHeight = h - statusHeight;
  layout.tree = {0, 0, treeWidth, paneHeight};
  layout.list = {treeWidth + 3, 0, (3 * w - 9) / 5, paneHeight};
  layout.progress = ComputeProgressPlace(w, h, statusHeight, edge);
  return layout;
}

void LayoutWindow(uint32_t wParam, uint32_t lParam) {
  (void)wParam;
  // lParam packs the client width in its low 16 bits and the height in the next 16.
  const uint32_t width = lParam & 0xFFFF;
  const uint32_t height = (lParam >> 16) & 0xFFFF;
  const WindowLayout layout = ComputeLayout(width, height, widgetServices->StatusBarHeight(), widgetServices->EdgeHeight(), StatusPartTextWidth(0),
                                            StatusPartTextWidth(1));
  widgetServices->StatusSetParts(2, layout.statusRightEdges);
  widgetServices->StatusDock(width, height);
  widgetServices->MoveTree(layout.tree.x, layout.tree.y, layout.tree.width, layout.tree.height);
  widgetServices->MoveList(layout.list.x, layout.list.y, layout.list.width, layout.list.height);
  // Must follow MoveList, because the name column is sized from the list's new client width.
  SetColumnWidths();
  if (progressBar != 0)
    widgetServices->ProgressMove(progressBar, layout.progress.x, layout.progress.y, layout.progress.width,
                 layout.progress.height);
  widgetServices->StatusShow();
}

void CreateProgressBar() {
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  widgetServices->ClientSize(&clientWidth, &clientHeight);
  const PaneRect place =
      ComputeProgressPlace(clientWidth, clientHeight, widgetServices->StatusBarHeight(), widgetServices->EdgeHeight());
  progressBar = widgetServices->ProgressCreate(place.x, place.y, place.width, place.height);
  widgetServices->ProgressSetStep(progressBar, 1);
}
