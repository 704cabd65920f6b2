// The first part of the status bar: a worker's activity, or the counts.
#pragma once

void ShowStatus(const char16_t* text);  // null: the folder and file counts
