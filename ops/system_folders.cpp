/*
 * Ties each system folder's name to its flag in the application state and removes such a folder
 * from the target's root. The scan goes through the names by index and sets the flag of one it
 * meets directly in the root; RemoveSystemFolder clears it again. Entry 0 must hold the root's
 * record by then, as its name is read unchecked.
 */
#include "ops/system_folders.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "model/paths.h"
#include "ops/delete_tree.h"
#include "platform/fs.h"

namespace {
struct SystemFolder {
  const char16_t* name;
  int32_t* flag;
};

// The index into this table is the which of every function here; it is not range-checked.
const SystemFolder kSystemFolders[kSystemFolderCount] = {
    {u"RECYCLER", &hasRecycler},
    {u"Recycled", &hasRecycled},
    {u"System Volume Information", &hasSystemVolumeInformation},
};
}  // namespace

const char16_t* SystemFolderName(int32_t which) { return kSystemFolders[which].name; }

int32_t* SystemFolderFlag(int32_t which) { return kSystemFolders[which].flag; }

int32_t IsDriveTarget() {
  return EntryTable[0] != nullptr && fileServices->IsDriveRoot(EntryTable[0]->name);
}

int32_t AnySystemFolderFlagged() {
  return hasRecycler || hasRecycled || hasSystemVolumeInformation;
}

namespace {
// Whether the root lists a folder under exactly this name (FAT and exFAT
// find names without regard to case, so a path alone could name a user's
// "recycled").
int32_t RootListsFolder(const char16_t* root, const char16_t* name) {
  char16_t pattern[kMaxPath];
  if (!MakeSearchPattern(pattern, kMaxPath, root)) return 0;
  FindData found;
  FindHandle search = fileServices->FindFirst(pattern, &found);
  if (search == nullptr) return 0;
  int32_t listed = 0;
  do {
    // A file of that name does not count, and the loop stops at the first match so that listed
    // keeps it.
    listed = (found.attributes & kFileAttributeDirectory) && TextEqual(found.name, name);
  } while (!listed && fileServices->FindNext(search, &found));
  fileServices->FindClose(search);
  return listed;
}
}  // namespace

int32_t RemoveSystemFolder(int32_t which) {
  const char16_t* root = EntryTable[0]->name;
  const int32_t result = RootListsFolder(root, kSystemFolders[which].name)
                             ? DeleteTree(root, kSystemFolders[which].name)
                             : 1;
  // After a failed deletion the flag stays set, so AnySystemFolderFlagged still reports the
  // folder.
  if (result) *kSystemFolders[which].flag = 0;
  return result;
}
