#include "ops/delete_tree.h"

#include <memory>
#include <string>

#include "model/paths.h"
#include "platform/fs.h"

namespace {
// The path of name in parent, sized to fit: the recursion keeps one a level.
// Empty when it does not fit a path buffer.
std::u16string ChildPath(const char16_t* parentPath, const char16_t* name) {
  std::u16string path(parentPath);
  path += fileServices->Separator();
  path += name;
  if (path.size() >= static_cast<size_t>(kMaxPath)) path.clear();
  return path;
}

int32_t DeleteFolderContents(const std::u16string& path) {
  std::u16string pattern = ChildPath(path.c_str(), u"*.*");
  if (pattern.empty()) return 0;
  auto found = std::make_unique<FindData>();  // on the heap, as the paths
  FindHandle search = fileServices->FindFirst(pattern.c_str(), found.get());
  pattern.clear();
  pattern.shrink_to_fit();
  if (search == nullptr) return 1;
  do {
    if (!DeleteTree(path.c_str(), found->name)) {
      fileServices->FindClose(search);
      return 0;
    }
  } while (fileServices->FindNext(search, found.get()));
  fileServices->FindClose(search);
  return 1;
}
}  // namespace

int32_t DeleteTree(const char16_t* parentPath, const char16_t* name) {
  if (TextEqual(name, u".") || TextEqual(name, u"..")) return 1;
  // A path that does not fit cannot be deleted without naming another one.
  const std::u16string path = ChildPath(parentPath, name);
  if (path.empty()) return 0;
  const uint32_t attributes = fileServices->GetAttributes(path.c_str());
  if (attributes == kInvalidFileAttributes) return 1;
  if (attributes & kFileAttributeDirectory) {
    if (!DeleteFolderContents(path)) return 0;
    return fileServices->RemoveFolder(path.c_str()) ? 1 : 0;
  }
  // A file, or a link, which goes itself and is never followed.
  return fileServices->DeleteOneFile(path.c_str()) ? 1 : 0;
}
