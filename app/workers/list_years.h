// The tags of the content list's rows, read on a worker so that a slow
// drive never holds up the window: the years of its folder rows and the
// track numbers of its file rows, the rows in view first, then those below
// them, then those above. Each shows in its row as it arrives and is kept in
// the table as LoadFolderYear and LoadFileTrack keep it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ListedFolder {
  int32_t row;
  int32_t folder;  // its year not looked up yet; or a file whose track is not
  bool track = false;  // (track) read yet
};

// Starts reading the tags of the given rows (ascending) of the list just
// filled on the user-interface thread.
void ReadListYearsLater(const std::vector<ListedFolder>& rows);
// Ends the reading under way: nothing it reads from now on is shown or
// kept. Each fill of the list calls it, every user's worker before it starts
// (it may change the table) and the window when it closes.
void StopListYears();

// The order of the reads: the rows in view (from top, perPage of them)
// first, then those below them going down, then those above going up.
struct YearReadOrder {
  std::vector<int32_t> rows;  // ascending
  std::vector<uint8_t> done;
  int32_t top = 0, perPage = 0;
  size_t inView = 0, viewEnd = 0, below = 0;
  int64_t above = -1;
};
void StartYearReadOrder(YearReadOrder* order, std::vector<int32_t> rows, int32_t top, int32_t perPage);
// The view moved (the user scrolled or the list was resized).
void MoveYearReadView(YearReadOrder* order, int32_t top, int32_t perPage);
// The index into rows to read next, marked done; -1 when every row is.
int32_t NextYearRead(YearReadOrder* order);
// Whether rows in view are still to be read.
bool YearsLeftInView(const YearReadOrder& order);
