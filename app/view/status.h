// The status bar: the first part a worker's activity, an outcome, or the
// counts; the second the list's counts. Each part is as wide as its text
// needs, the first at least as wide as the tree (app/view/layout.h).
#pragma once
#include <cstdint>

void ShowStatus(const char16_t* text);  // null: the folder and file counts
// Sets the text of part 0 or 1 and places the parts again to fit it.
void ShowStatusPart(int32_t part, const char16_t* text);
// The widths the two parts' texts need (0 before any text).
int32_t StatusPartTextWidth(int32_t part);
// The status bar's right edges: the first part as wide as the tree at
// least, and wider where its text needs it; the second part keeps the room
// its own text needs, or a fifth of the width where both do not fit; it
// reaches the right end.
void ComputeStatusEdges(int32_t width, int32_t firstText, int32_t secondText, int32_t* edges);
