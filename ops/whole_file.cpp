/*
 * Passes small files whole between memory and the drive through fileServices, replacing an
 * existing one by a move only after its successor is fully written.
 */
#include "ops/whole_file.h"

#include "platform/text.h"

namespace {
constexpr char16_t kReplacementSuffix[] = u".qelvo-new";
}  // namespace

int32_t WriteWholeFile(const char16_t* path, const std::string& bytes, FsFailure* failure) {
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  if (fileServices->GetAttributes(path) == kInvalidFileAttributes) {
    if (fileServices->WriteNewFile(path, bytes.data(), size)) return 1;
    // Asked before the delete below, which would leave its own result as the last one.
    fileServices->LastFailure(failure);
    // What a failed write left goes; a file someone made there meanwhile stays.
    if (failure->reason != FsError::Exists) fileServices->DeleteOneFile(path);
    return 0;
  }
  char16_t fresh[kMaxPath];
  if (FormatText(fresh, kMaxPath, u"%s%s", path, kReplacementSuffix) < 0) {
    *failure = FsFailure{FsError::PathTooLong, u""};
    return 0;
  }
  // One left by a run cut off part-way is this program's own.
  if (fileServices->GetAttributes(fresh) != kInvalidFileAttributes) fileServices->DeleteOneFile(fresh);
  // WriteNewFile returns once the bytes are on disk, so the move never puts a half-written file at
  // path.
  if (fileServices->WriteNewFile(fresh, bytes.data(), size) && fileServices->MoveFileReplace(fresh, path)) return 1;
  fileServices->LastFailure(failure);
  fileServices->DeleteOneFile(fresh);
  return 0;
}

int32_t ReadWholeFile(const char16_t* path, size_t most, std::string* bytes) {
  bytes->clear();
  FileHandle file = fileServices->OpenRead(path);
  if (file == nullptr) return 0;
  char buffer[65536];
  uint32_t got = 0;
  bool ok = true;
  // At the end of the file the read succeeds with got 0 and ok stays true; a failed read leaves it
  // false.
  while ((ok = fileServices->ReadFile(file, buffer, sizeof buffer, &got) != 0) && got > 0) {
    bytes->append(buffer, got);
    if (bytes->size() > most) {
      ok = false;
      break;
    }
  }
  fileServices->CloseFile(file);
  return ok ? 1 : 0;
}
