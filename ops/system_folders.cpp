#include "ops/system_folders.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/delete_tree.h"
#include "platform/fs.h"

namespace {
struct SystemFolder {
  const char16_t* name;
  int32_t* flag;
};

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

int32_t RemoveSystemFolder(int32_t which) {
  const int32_t result = DeleteTree(EntryTable[0]->name, kSystemFolders[which].name);
  if (result) *kSystemFolders[which].flag = 0;
  return result;
}
