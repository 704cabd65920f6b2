/*
 * Writes the two status parts and fits their edges to the texts. ShowStatusPart measures each text
 * and keeps its width in textWidths, which LayoutWindow reads back through StatusPartTextWidth so
 * that a resize keeps the same fit. ShowStatus builds the folder and file counts when it is given
 * no text.
 */
#include "app/view/status.h"

#include "app/widgets.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/texts.h"
#include "app/player_limits.h"
#include "ops/mac_leftovers.h"

void ComputeStatusEdges(int32_t width, int32_t firstText, int32_t secondText, int32_t* edges) {
  const int32_t least = 2 * width / 5;
  // Where both do not fit, the counts give way to the outcome, down to a fifth.
  const int32_t fifth = width / 5;
  // For width 1000 and texts of 900 and 300, the second part is held to 200, so the first edge is
  // 800; with a second text of 150 it would be 850.
  const int32_t room = width - (secondText < fifth ? secondText : fifth);
  const int32_t wanted = firstText < room ? firstText : room;
  edges[0] = wanted > least ? wanted : least;
  edges[1] = width;
}

namespace {
int32_t textWidths[2] = {0, 0};

// The parts' right edges for the client width and the texts' widths.
void PlaceStatusParts() {
  int32_t width = 0, height = 0;
  widgetServices->ClientSize(&width, &height);
  int32_t edges[2];
  ComputeStatusEdges(width, textWidths[0], textWidths[1], edges);
  widgetServices->StatusSetParts(2, edges);
}
}  // namespace

void ShowStatusPart(int32_t part, const char16_t* text) {
  if (part < 0 || part > 1) return;
  widgetServices->StatusSetText(part, text);
  const int32_t width = widgetServices->StatusTextWidth(text);
  // The edges depend on the text only through its width, so an equal width needs no new placing.
  if (width == textWidths[part]) return;
  textWidths[part] = width;
  PlaceStatusParts();
}

int32_t StatusPartTextWidth(int32_t part) { return part == 0 || part == 1 ? textWidths[part] : 0; }

void ShowStatus(const char16_t* text) {
  if (text != nullptr) {
    ShowStatusPart(0, text);
    return;
  }
  // Folders are counted from the tree's items, so the tree must be filled before this; the table's
  // other entries count as files.
  const int32_t folders = widgetServices->TreeCount();
  char16_t counts[kMaxPath];
  const int32_t leftovers = CountMacLeftovers();
  if (leftovers > 0)
    FormatText(counts, kMaxPath, UiText(kTextStatusTreeCountsWithMacLeftovers), folders, entryCount - folders,
               leftovers);
  else
    FormatText(counts, kMaxPath, UiText(kTextStatusTreeCounts), folders, entryCount - folders);
  const int32_t breaks = static_cast<int32_t>(LoadedTreeBreaks().size());
  if (breaks > 0) {
    char16_t over[kMaxPath];
    FormatText(over, kMaxPath, UiText(kTextStatusPlayerBreaks), breaks);
    const int length = TextLength(counts);
    // Appended within the room left in counts.
    CopyText(counts + length, kMaxPath - length, over);
  }
  if (shownInDriverOrder == 0) return ShowStatusPart(0, counts);
  char16_t warned[kMaxPath];
  FormatText(warned, kMaxPath, UiText(kTextStatusDriverOrder), counts);
  ShowStatusPart(0, warned);
}
