/*
 * Shows a folder's direct children, one row each with the child's table index as the row
 * parameter, and ends each fill by writing the row counts to status part 1.
 */
#include "app/view/content_list.h"

#include <algorithm>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/folder_year.h"
#include "app/widgets.h"
#include "app/texts.h"

namespace {
constexpr int32_t kYearColumnWidth = 50;
}  // namespace

void FormatFolderRowText(char16_t* out, const char16_t* name) {
  // "< %s >"; a name too long for the row keeps what fits, brackets kept.
  const int room = kMaxPath - 1 - 4;
  // Brackets and spaces take four units and the terminator one, so out must hold kMaxPath units.
  // "Music" gives length 5, the closing bracket at 8 and the zero at 9.
  const int length = std::min(TextLength(name), room);
  out[0] = u'<';
  out[1] = u' ';
  std::copy(name, name + length, out + 2);
  out[2 + length] = u' ';
  out[3 + length] = u'>';
  out[4 + length] = 0;
}

void SetColumnWidths() {
  ListSetColumnWidth(0, std::max(0, ListClientWidth() - kYearColumnWidth));
  ListSetColumnWidth(1, kYearColumnWidth);
}

void FillList(int32_t index) {
  ListDeleteAll();
  if (index >= 0 && entryCount > 0 && index < entryCount && EntryTable[index]->treeItem != nullptr) {
    const int32_t parent = EntryTable[index]->parent;
    int32_t row = 0;
    char16_t text[kMaxPath];
    // A subtree is one unbroken run after its folder; the first entry whose parent is not above
    // this folder's own parent ends it.
    for (int32_t i = index + 1; i < entryCount && EntryTable[i]->parent > parent; ++i) {
      Entry* entry = EntryTable[i];
      if (entry->parent != index) continue;
      if (entry->isFolder) {
        FormatFolderRowText(text, entry->name);
        ListInsertRow(row, text, i);
        // Must come before entry->year is read.
        LoadFolderYear(i);
        ListSetText(row, 1, entry->year);
      } else {
        ListInsertRow(row, entry->name, i);
      }
      ++row;
    }
    SetColumnWidths();
  }
  ShowListCounts();
}

void ShowListCounts() {
  char16_t counts[kMaxPath];
  FormatText(counts, kMaxPath, UiText(kTextStatusListCounts), ListRowCount(),
             ListSelectedCount());
  StatusSetText(1, counts);
}
