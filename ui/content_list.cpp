/*
 * Shows the direct children of one table entry as rows and reacts to keys, clicks and focus in
 * that list. FillList walks the flat entry table, where a folder's descendants follow it directly,
 * and gives each row its table index. Folder years are looked up as their rows are added, then
 * kept in the entry. Most input is ignored while the shared busy flag is set.
 */
#include "ui/content_list.h"

#include <algorithm>

#include "model/app_state.h"
#include "model/entry_table.h"
#include "reorder/folder_sort.h"
#include "reorder/move_selection.h"
#include "tags/year_tag.h"
#include "ui/folder_tree.h"
#include "ui/user_workers.h"
#include "ui/widgets.h"

namespace {
constexpr uint32_t kSelectedAndFocused = kRowSelected | kRowFocused;
constexpr int32_t kYearColumnWidth = 50;

// Looks up the year of a child folder the first time it is listed: the year
// of its first direct-child file, whatever that file is.
void LoadFolderYear(int32_t folder) {
  Entry* entry = EntryTable[folder];
  if (entry->yearLoaded) return;
  // Set before the search, so a folder without a direct file is not searched again on each
  // listing.
  entry->yearLoaded = 1;
  const int32_t parent = entry->parent;
  for (int32_t j = folder + 1; j < entryCount && EntryTable[j]->parent > parent; ++j) {
    if (EntryTable[j]->parent == folder && !EntryTable[j]->isFolder) {
      // Must run before the copy, which takes the file's year field.
      ReadYearTag(j);
      CopyText(entry->year, 5, EntryTable[j]->year);
      return;
    }
  }
}
}  // namespace

void FormatFolderRowText(char16_t* out, const char16_t* name) {
  // "< %s >"; a name too long for the row keeps what fits, brackets kept.
  const int room = kMaxPath - 1 - 4;
  // The four added characters and the terminator leave kMaxPath - 5 for the name, so the longest
  // result exactly fills a kMaxPath buffer. For "abc", length is 3 and the terminator lands at
  // out[7].
  const int length = std::min(TextLength(name), room);
  out[0] = u'<';
  out[1] = u' ';
  std::copy(name, name + length, out + 2);
  out[2 + length] = u' ';
  out[3 + length] = u'>';
  out[4 + length] = 0;
}

void SetColumnWidths() {
  // A client width of 300 gives 250 and 50; below 50 the name column stops at 0.
  ListSetColumnWidth(0, std::max(0, ListClientWidth() - kYearColumnWidth));
  ListSetColumnWidth(1, kYearColumnWidth);
}

void FillList(int32_t index) {
  ListDeleteAll();
  // An index out of range or an entry without a tree node leaves the list empty, but the counts
  // are still refreshed.
  if (index >= 0 && entryCount > 0 && index < entryCount && EntryTable[index]->treeItem != nullptr) {
    const int32_t parent = EntryTable[index]->parent;
    int32_t row = 0;
    char16_t text[kMaxPath];
    // The subtree ends at the first entry whose parent is not above this folder's own. With index
    // 1 and parent 0, entries with parents 1, 1, 3, 0 give two rows: the third is a deeper
    // descendant and the fourth ends the loop.
    for (int32_t i = index + 1; i < entryCount && EntryTable[i]->parent > parent; ++i) {
      Entry* entry = EntryTable[i];
      if (entry->parent != index) continue;
      if (entry->isFolder) {
        FormatFolderRowText(text, entry->name);
        ListInsertRow(row, text, i);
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
  FormatText(counts, kMaxPath, u" アイテム数 : %i   選択アイテム数 : %i", ListRowCount(),
             ListSelectedCount());
  StatusSetText(1, counts);
}

namespace {
void OnListKey(uint32_t key) {
  switch (key) {
    case kKeyBack:
      GoToParentFolder();
      break;
    case kKeyTab:
      FocusTree();
      break;
    case kKeyReturn:
      // Enter does nothing unless exactly one row is selected.
      if (ListSelectedCount() == 1) OpenFolderRow(ListSelectionMark());
      break;
    case kKeyUp:
      if (IsAltDown()) MoveSelection(1);
      break;
    case kKeyDown:
      if (IsAltDown()) MoveSelection(0);
      break;
    default:
      break;
  }
}
}  // namespace

void OnListNotify(const ListNotification& notification) {
  switch (notification.code) {
    case kListKeyDown:
      if (busy || UserWorkerRunning()) return;
      OnListKey(notification.key);
      ShowListCounts();
      break;
    case kListClick:
      ShowListCounts();
      break;
    case kListColumnClick:
      if (busy || UserWorkerRunning()) return;
      if (notification.column == 0) StartUserWorker(SortWorker, kSortByName);
      if (notification.column == 1) StartUserWorker(SortWorker, kSortByYear);
      FocusTree();
      FocusList();
      break;
    case kListSetFocus:
      if (busy) return;
      // Gives the keyboard a starting row when nothing is selected; an existing selection is kept.
      if (ListRowCount() > 0 && ListSelectedCount() == 0)
        ListSetRowState(0, kSelectedAndFocused, kSelectedAndFocused);
      ShowListCounts();
      break;
    case kListDoubleClick:
      if (busy) return;
      OpenFolderRow(notification.item);
      break;
    default:
      break;
  }
}
