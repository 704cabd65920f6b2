#include "ops/delete_tree.h"

#include "model/paths.h"
#include "platform/fs.h"

int32_t DeleteTree(const char16_t* parentPath, const char16_t* name) {
  if (TextEqual(name, u".") || TextEqual(name, u"..")) return 1;
  char16_t path[kMaxPath];
  char16_t pattern[kMaxPath];
  // A path that does not fit cannot be deleted without naming another one.
  if (!JoinPath(path, kMaxPath, parentPath, name)) return 0;
  const uint32_t attributes = fileServices->GetAttributes(path);
  if (attributes == kInvalidFileAttributes) return 1;
  if (attributes & kFileAttributeDirectory) {
    if (!MakeSearchPattern(pattern, kMaxPath, path)) return 0;
    FindData found;
    FindHandle search = fileServices->FindFirst(pattern, &found);
    if (search != nullptr) {
      do {
        if (!DeleteTree(path, found.name)) {
          fileServices->FindClose(search);
          return 0;
        }
      } while (fileServices->FindNext(search, &found));
      fileServices->FindClose(search);
    }
    return fileServices->RemoveFolder(path) ? 1 : 0;
  }
  // A file, or a link, which goes itself and is never followed.
  return fileServices->DeleteOneFile(path) ? 1 : 0;
}
