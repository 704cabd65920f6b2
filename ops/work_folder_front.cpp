/*
 * Moves a work folder by renaming it twice, and knows it by either of its names.
 */
#include "ops/work_folder_front.h"

#include "model/paths.h"
#include "ops/save_journal.h"
#include "platform/fs.h"

int32_t BringWorkFolderForward(const char16_t* folder, char16_t* workPath) {
  DirectoryGeometry geometry{};
  // Where a rename would lose the folder's contents nothing is tried.
  if (!fileServices->ListsWriteOrder(folder) || !fileServices->DescribeDirectory(folder, &geometry) ||
      !geometry.renamesFolders)
    return 1;
  char16_t passing[kMaxPath];
  if (!JoinPath(passing, kMaxPath, folder, kFrontWorkFolderName)) return 1;
  if (!fileServices->MoveOneFile(workPath, passing)) return 1;  // where it was: padded as before
  if (fileServices->MoveOneFile(passing, workPath)) return 1;
  // The way back failed: the caller has to go on with the longer name.
  CopyText(workPath, kMaxPath, passing);
  return 0;
}

int32_t IsWorkFolderName(const char16_t* name) {
  return TextEqual(name, kWorkFolderName) || TextEqual(name, kFrontWorkFolderName);
}
