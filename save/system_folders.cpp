/*
 * Deletes the recycle bin and System Volume Information folders from the loaded root when that is
 * a drive root. The three flags say which folders are there; the table ties each flag to its
 * folder name and failure message. ConfirmSystemFolderRemoval asks first, RemoveSystemFolders goes
 * through the table, and DeleteTree empties and removes one folder at a time.
 */
#include "save/system_folders.h"

#include "model/app_state.h"
#include "model/entry_table.h"
#include "model/paths.h"
#include "platform/fs.h"
#include "ui/menu_state.h"
#include "ui/widgets.h"

namespace {
struct SystemFolder {
  const char16_t* name;
  int32_t* flag;
  const char16_t* failure;
  uint32_t style;
};

const SystemFolder kSystemFolders[] = {
    {u"RECYCLER", &hasRecycler, u"RECYCLER の削除に失敗しました　", kBoxOk},
    {u"Recycled", &hasRecycled, u"Recycled の削除に失敗しました　", kBoxOk},
    {u"System Volume Information", &hasSystemVolumeInformation,
     u"System Volume Infomation の削除に失敗しました　\n\nこのドライブの「システムの復元」を無効にする必要があります　",
     kBoxIconWarning},
};

int32_t IsDriveTarget() { return fileServices->IsDriveRoot(EntryTable[0]->name); }
}  // namespace

int32_t DeleteTree(const char16_t* parentPath, const char16_t* name) {
  // A folder's own listing contains these two; following ".." would delete the parent's contents.
  if (TextEqual(name, u".") || TextEqual(name, u"..")) return 1;
  char16_t path[kMaxPath];
  char16_t pattern[kMaxPath];
  // A path that does not fit cannot be deleted without naming another one.
  if (!JoinPath(path, kMaxPath, parentPath, name)) return 0;
  const uint32_t attributes = fileServices->GetAttributes(path);
  // Already gone counts as deleted.
  if (attributes == kInvalidFileAttributes) return 1;
  if (attributes & kFileAttributeDirectory) {
    if (!MakeSearchPattern(pattern, kMaxPath, path)) return 0;
    FindData found;
    FindHandle search = fileServices->FindFirst(pattern, &found);
    if (search != nullptr) {
      do {
        // The first failure ends the walk at every level, each closing its own search. What was
        // deleted before it stays deleted.
        if (!DeleteTree(path, found.name)) {
          fileServices->FindClose(search);
          return 0;
        }
      } while (fileServices->FindNext(search, &found));
      // Closed before the removal, because an open search can keep Windows from removing the
      // folder.
      fileServices->FindClose(search);
    }
    return fileServices->RemoveFolder(path) ? 1 : 0;
  }
  // A file, or a link, which goes itself and is never followed.
  return fileServices->DeleteOneFile(path) ? 1 : 0;
}

int32_t RemoveSystemFolders() {
  // Entry 0 keeps its record after an aborted or refused load.
  if (EntryTable[0] == nullptr || !IsDriveTarget()) return 1;
  const char16_t* rootName = EntryTable[0]->name;
  int32_t result = 1;
  for (const SystemFolder& folder : kSystemFolders) {
    if (!*folder.flag) continue;
    result = DeleteTree(rootName, folder.name);
    // Only a deleted folder loses its flag. After a failure the flag stays set for another try,
    // and the loop goes on to the next folder.
    if (result) {
      *folder.flag = 0;
    } else {
      ShowMessage(folder.failure, folder.style);
    }
  }
  UpdateRemoveFoldersItem();
  return result;
}

int32_t ConfirmSystemFolderRemoval() {
  if (EntryTable[0] == nullptr || !IsDriveTarget()) return 1;
  if (!hasRecycler && !hasRecycled && !hasSystemVolumeInformation) return 1;
  const int32_t answer =
      ShowMessage(u"「Recycled」と「System Volume Information」を削除しますか？　",
                  kBoxYesNoCancel | kBoxIconQuestion);
  if (answer == kAnswerYes) return RemoveSystemFolders();
  // No keeps the folders and still returns 1, as when there is nothing to ask; Cancel returns 0.
  if (answer == kAnswerNo) return 1;
  return 0;
}
