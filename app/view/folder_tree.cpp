#include "app/view/folder_tree.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "app/order_state.h"
#include "app/view/content_list.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "ops/play_index.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {
constexpr int32_t kExpandChainLength = 30;
constexpr uint32_t kSelectedAndFocused = kRowSelected | kRowFocused;

// The tree's state by the folders' paths below the root (the root's own is
// empty), so that it outlives the table's records.
struct TreeMemory {
  std::u16string root;
  std::unordered_set<std::u16string> expanded;
  std::unordered_set<std::u16string> collapsed;  // known closed: the selection does not open it
  std::u16string selected;
  bool selectionKnown = false;
};
TreeMemory memory;

// What the last build put in the tree, by item: its parent's item, its text
// and its number, so that a rebuild of the same folders only reorders them.
struct BuiltItem {
  TreeItem parent;
  std::u16string text;
  int32_t number;
  uint32_t pass;  // the last check that found it
};
std::unordered_map<TreeItem, BuiltItem> built;
uint32_t checkPass = 0;

// The table holds exactly the folders the tree shows, each with its item,
// under the same parent and with the same name: only their order may differ.
bool SameFoldersAsBuilt() {
  if (entryCount <= 0 || built.empty()) return false;
  ++checkPass;
  std::size_t folders = 0;
  for (int32_t i = 0; i < entryCount; ++i) {
    const Entry* entry = EntryTable[i];
    if (!entry->isFolder) continue;
    ++folders;
    const auto found = built.find(entry->treeItem);
    if (found == built.end() || found->second.pass == checkPass) return false;
    const TreeItem parent = i > 0 ? EntryTable[entry->parent]->treeItem : nullptr;
    if (found->second.parent != parent || found->second.text != entry->name) return false;
    found->second.pass = checkPass;
  }
  return folders == built.size() && widgetServices->TreeCount() == static_cast<int32_t>(folders);
}

// The tree emptied and filled with every folder of the table, numbered.
void FillTree(const std::vector<int32_t>& numbers) {
  widgetServices->TreeDeleteAll();
  built.clear();
  for (int32_t i = 0; i < entryCount; ++i) {
    Entry* entry = EntryTable[i];
    if (!entry->isFolder) continue;
    const TreeItem parent = i > 0 ? EntryTable[entry->parent]->treeItem : nullptr;
    entry->treeItem = widgetServices->TreeInsert(parent, entry->name, i);
    entry->treeMarked = 0;
    if (entry->treeItem == nullptr) continue;
    if (i > 0) widgetServices->TreeSetNumber(entry->treeItem, numbers[i]);
    built[entry->treeItem] = {parent, entry->name, numbers[i], 0};
  }
}

// The tree's items put in the table's order, with the numbers that changed.
void ArrangeTree(const std::vector<int32_t>& numbers) {
  std::vector<TreeItem> items;
  std::vector<int32_t> params;
  items.reserve(built.size());
  params.reserve(built.size());
  for (int32_t i = 0; i < entryCount; ++i) {
    if (!EntryTable[i]->isFolder) continue;
    items.push_back(EntryTable[i]->treeItem);
    params.push_back(i);
  }
  widgetServices->TreeArrange(items.data(), params.data(), static_cast<int32_t>(items.size()));
  for (int32_t i = 1; i < entryCount; ++i) {
    const Entry* entry = EntryTable[i];
    if (!entry->isFolder) continue;
    BuiltItem& item = built[entry->treeItem];
    if (item.number == numbers[i]) continue;
    item.number = numbers[i];
    widgetServices->TreeSetNumber(entry->treeItem, numbers[i]);
  }
}

// Every folder's path below the root (the root's is empty), by the
// folder's index: held for the folders alone, which a tree of albums has
// one of for every ten or twenty entries.
class FolderPaths {
 public:
  // A folder's path is its parent's, the separator and its name.
  FolderPaths() {
    const char16_t separator = u'/';
    for (int32_t i = 0; i < entryCount; ++i) {
      const Entry* entry = EntryTable[i];
      if (!entry->isFolder) continue;
      std::u16string path;
      if (i > 0) {
        if (entry->parent > 0) path = Of(entry->parent) + separator;
        path += entry->name;
      }
      folders_.push_back(i);
      paths_.push_back(std::move(path));
    }
  }
  // The path of the folder at index.
  const std::u16string& Of(int32_t index) const {
    const auto at = std::lower_bound(folders_.begin(), folders_.end(), index);
    return at != folders_.end() && *at == index ? paths_[static_cast<std::size_t>(at - folders_.begin())] : none_;
  }

 private:
  std::vector<int32_t> folders_;  // ascending
  std::vector<std::u16string> paths_;
  std::u16string none_;
};

// Starts again when the table holds another target.
void KeepMemoryFor(const char16_t* root) {
  if (memory.root == root) return;
  memory = TreeMemory{};
  memory.root = root;
}

// What the tree shows now of the table's folders; records that have no item
// (new since the last build) leave what is remembered of their paths.
void TakeTreeState(const FolderPaths& paths) {
  KeepMemoryFor(EntryTable[0]->name);
  for (int32_t i = 0; i < entryCount; ++i) {
    const Entry* entry = EntryTable[i];
    if (!entry->isFolder || entry->treeItem == nullptr) continue;
    const std::u16string& path = paths.Of(i);
    const bool open = widgetServices->TreeIsExpanded(entry->treeItem) != 0;
    (open ? memory.expanded : memory.collapsed).insert(path);
    (open ? memory.collapsed : memory.expanded).erase(path);
  }
  if (selectedFolder >= 0 && selectedFolder < entryCount && EntryTable[selectedFolder]->treeItem != nullptr) {
    memory.selected = paths.Of(selectedFolder);
    memory.selectionKnown = true;
  }
}

void ExpandRemembered(const FolderPaths& paths) {
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i]->isFolder && memory.expanded.count(paths.Of(i)) != 0)
      widgetServices->TreeExpand(EntryTable[i]->treeItem);
}

// Selects the folder at index with its ancestors open; the folder itself
// opens too unless the user had closed it.
void RevealEntry(int32_t index, const FolderPaths& paths) {
  if (index < 0 || index >= entryCount || EntryTable[index]->treeItem == nullptr) return;
  for (int32_t i = EntryTable[index]->parent; i >= 0; i = EntryTable[i]->parent) widgetServices->TreeExpand(EntryTable[i]->treeItem);
  if (memory.collapsed.count(paths.Of(index)) == 0) widgetServices->TreeExpand(EntryTable[index]->treeItem);
  widgetServices->TreeSelect(EntryTable[index]->treeItem);
}
}  // namespace

void RememberTreeState() {
  if (entryCount > 0) TakeTreeState(FolderPaths());
}

void ForgetTreeState() {
  memory = TreeMemory{};
  built.clear();
}

int32_t RememberedSelection() {
  if (entryCount <= 0 || !memory.selectionKnown || memory.root != EntryTable[0]->name) return 0;
  const FolderPaths paths;
  for (int32_t i = 0; i < entryCount; ++i)
    if (EntryTable[i]->isFolder && paths.Of(i) == memory.selected) return i;
  return 0;
}

void RebuildTree(int32_t index, int32_t focus) {
  const FolderPaths paths;
  if (entryCount > 0) TakeTreeState(paths);
  // A rebuild of the same folders (a sort, an undo) moves the items it has:
  // they keep their marks and the state just taken.
  const bool sameFolders = SameFoldersAsBuilt();
  const std::vector<int32_t> numbers = entryCount > 0 ? PlayNumbers() : std::vector<int32_t>();
  if (sameFolders) {
    ArrangeTree(numbers);
  } else if (entryCount > 0) {
    FillTree(numbers);
  } else {
    widgetServices->TreeDeleteAll();
    built.clear();
  }
  selectedFolder = -1;
  if (entryCount > 0) {
    ShowEditedFolders();
    if (!sameFolders) ExpandRemembered(paths);
    RevealEntry(index, paths);
  }
  if (focus) widgetServices->FocusTree();
  ShowStatus(nullptr);
}

void ExpandToEntry(int32_t index) {
  if (index < 0 || index >= entryCount) return;
  TreeItem item = EntryTable[index]->treeItem;
  if (item == nullptr) return;
  int32_t chain[kExpandChainLength];
  int32_t length = 0;
  for (int32_t i = index; i != -1 && length < kExpandChainLength; i = EntryTable[i]->parent)
    chain[length++] = i;
  for (int32_t k = length - 1; k >= 0; --k) widgetServices->TreeExpand(EntryTable[chain[k]]->treeItem);
  widgetServices->TreeSelect(item);
}

void GoToParentFolder() {
  const int32_t left = selectedFolder;
  if (left <= 0) return;
  widgetServices->TreeSelect(EntryTable[EntryTable[left]->parent]->treeItem);
  const int32_t rows = widgetServices->ListRowCount();
  for (int32_t row = 0; row < rows; ++row) {
    if (widgetServices->ListRowParam(row) == left) {
      widgetServices->ListSetRowState(row, kSelectedAndFocused, kSelectedAndFocused);
      break;
    }
  }
}

void OpenFolderRow(int32_t row) {
  if (row < 0 || row >= widgetServices->ListRowCount()) return;
  const int32_t index = widgetServices->ListRowParam(row);
  if (!EntryTable[index]->isFolder) return;
  widgetServices->TreeSelect(EntryTable[index]->treeItem);
  if (widgetServices->ListRowCount() >= 1) widgetServices->ListSetRowState(0, kSelectedAndFocused, kSelectedAndFocused);
}
