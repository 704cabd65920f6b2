/*
 * Fills the content list with one folder's direct children and shows the row counts in the second
 * status part. FillList makes a single pass over the children: each row gets its entry's index as
 * param and its number, and a year or track is either read at once or queued for
 * ReadListYearsLater. SetColumnWidths also serves the window layout, so it depends only on the
 * list's present width and columns.
 */
#include "app/view/content_list.h"

#include "app/view/status.h"

#include <algorithm>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/workers/list_years.h"
#include "ops/file_track.h"
#include "ops/folder_sort.h"
#include "ops/folder_year.h"
#include "ops/mac_leftovers.h"
#include "ops/play_index.h"
#include "app/widgets.h"
#include "app/texts.h"

namespace {
constexpr int32_t kYearColumnWidth = 50;

void ShowPlayNumber(int32_t row, int32_t number) {
  char16_t text[16];
  FormatText(text, 16, u"%i", number);
  widgetServices->ListSetText(row, kPlayIndexColumn, text);
}

void ShowTrackNumber(int32_t row, int32_t file) {
  const int32_t track = LoadFileTrack(file);
  // A track of zero or less leaves the cell empty.
  if (track <= 0) return;
  char16_t text[16];
  FormatText(text, 16, u"%i", track);
  widgetServices->ListSetText(row, kTrackColumn, text);
}

bool HasTrackColumn() { return widgetServices->ListColumnCount() > kTrackColumn; }
}  // namespace

void FormatFolderRowText(char16_t* out, const char16_t* name) {
  // "< %s >"; a name too long for the row keeps what fits, brackets kept.
  const int room = kMaxPath - 1 - 4;
  // Four units go to the brackets and spaces and one to the terminator, so out must hold kMaxPath
  // units. "Live" gives "< Live >", with the terminator at out[8].
  const int length = std::min(TextLength(name), room);
  out[0] = u'<';
  out[1] = u' ';
  std::copy(name, name + length, out + 2);
  out[2 + length] = u' ';
  out[3 + length] = u'>';
  out[4 + length] = 0;
}

const char16_t* FolderRowName(const char16_t* text, int32_t* length) {
  const int32_t size = TextLength(text);
  // The size test comes first because "< >" would pass the others with its one space counted
  // twice, giving a length of -1.
  if (size < 4 || text[0] != u'<' || text[1] != u' ' || text[size - 2] != u' ' || text[size - 1] != u'>')
    return nullptr;
  *length = size - 4;
  // Points into text, so the name is not terminated at its end: callers need *length.
  return text + 2;
}

void SetColumnWidths() {
  const int32_t track = HasTrackColumn() ? kTrackColumnWidth : 0;
  // The name column takes what is left: of 400, 310 without the track column and 250 with it, and
  // never less than 0.
  widgetServices->ListSetColumnWidth(0, std::max(0, widgetServices->ListClientWidth() - kYearColumnWidth - kPlayIndexColumnWidth - track));
  widgetServices->ListSetColumnWidth(1, kYearColumnWidth);
  widgetServices->ListSetColumnWidth(kPlayIndexColumn, kPlayIndexColumnWidth);
  if (track > 0) widgetServices->ListSetColumnWidth(kTrackColumn, track);
}

void FillList(int32_t index) {
  // Comes before the rows go, since queued reads are known by row number.
  StopListYears();
  widgetServices->ListDeleteAll();
  if (index >= 0 && entryCount > 0 && index < entryCount && EntryTable[index]->treeItem != nullptr) {
    // A window on screen shows the names at once and its years as they are
    // read; elsewhere they are read here.
    const bool yearsLater = widgetServices->IsPaintingThread() != 0 && busy == 0;
    std::vector<ListedFolder> unread;
    int32_t row = 0;
    int32_t files = 0;
    std::vector<int32_t> folderNumbers;  // worked out at the first folder row
    const bool tracks = HasTrackColumn();  // a list without the column reads no tags for it
    char16_t text[kMaxPath];
    for (const int32_t i : ChildrenOf(index)) {
      Entry* entry = EntryTable[i];
      if (entry->isFolder) {
        FormatFolderRowText(text, entry->name);
        widgetServices->ListInsertRow(row, text, i);
        if (yearsLater && FolderYearReadsFile(i)) {
          unread.push_back({row, i});
        } else {
          LoadFolderYear(i);
          widgetServices->ListSetText(row, 1, entry->year);
        }
        // One call numbers the whole table, and a folder without subfolders skips it.
        if (folderNumbers.empty()) folderNumbers = PlayNumbers();
        ShowPlayNumber(row, folderNumbers[i]);
      } else {
        widgetServices->ListInsertRow(row, entry->name, i);
        ShowPlayNumber(row, ++files);
        if (tracks && entry->macLeftover == kNoMacLeftover) {
          if (yearsLater && !FileTrackKnown(i))
            unread.push_back({row, i, true});
          else
            ShowTrackNumber(row, i);
        }
      }
      if (entry->macLeftover != kNoMacLeftover) widgetServices->ListSetRowLook(row, kRowLookMacLeftover);
      ++row;
    }
    SetColumnWidths();
    // Started only once every row is in place.
    if (!unread.empty()) ReadListYearsLater(unread);
  }
  ShowListCounts();
}

void ShowListCounts() {
  char16_t counts[kMaxPath];
  FormatText(counts, kMaxPath, UiText(kTextStatusListCounts), widgetServices->ListRowCount(),
             widgetServices->ListSelectedCount());
  ShowStatusPart(1, counts);
}
