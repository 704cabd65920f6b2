/*
 * Gives the audio files of a range ascending modification times, and loads and stores the option
 * for doing so. The times are set in two passes. The first reads the files' times to find the
 * earliest and changes nothing, so a path too long or a file that cannot be read is reported
 * before a time is altered; the second writes the new times in table order.
 */
#include "ops/play_order_times.h"

#include <limits>
#include <vector>

#include "model/entry_table.h"
#include "ops/audio_files.h"
#include "platform/settings.h"
#include "platform/text.h"

int32_t timesInOrder = 0;

namespace {
constexpr char16_t kTimesSetting[] = u"Save/timesInPlayOrder";

int64_t DownToStep(int64_t time) {
  // The remainder of a negative time is negative, so a step is added to it to round down and not
  // towards zero: -1 s becomes -2 s, as 5.5 s becomes 4 s.
  const int64_t rest = time % kPlayOrderTimeStep;
  return time - (rest < 0 ? rest + kPlayOrderTimeStep : rest);
}

bool Fail(const char16_t* path, char16_t* failedPath, FsFailure* failure) {
  fileServices->LastFailure(failure);
  CopyText(failedPath, kMaxPath, path);
  return false;
}
}  // namespace

void LoadTimesOption() {
  timesInOrder = 0;
  char16_t value[16];
  if (ReadSetting(kTimesSetting, value, 16) && TextEqual(value, u"true")) timesInOrder = 1;
}

int32_t SaveTimesOption() { return WriteSetting(kTimesSetting, timesInOrder ? u"true" : u"false"); }

int32_t SetTimesInPlayOrder(int32_t root, int32_t end, char16_t* failedPath, FsFailure* failure) {
  std::vector<int32_t> files;
  for (int32_t i = root; i < end; ++i)
    if (IsPlayedAudioFile(i)) files.push_back(i);
  int64_t earliest = std::numeric_limits<int64_t>::max();
  char16_t path[kMaxPath];
  for (int32_t file : files) {
    EntryInfo info{};
    if (!BuildEntryPath(file, path)) {
      *failure = FsFailure{FsError::PathTooLong, u""};
      CopyText(failedPath, kMaxPath, EntryTable[file]->name);
      return 0;
    }
    if (!fileServices->ReadEntryInfo(path, &info)) return Fail(path, failedPath, failure);
    if (info.modified < earliest) earliest = info.modified;
  }
  if (files.empty()) return 1;
  // Files of 10, 7 and 9 s get 6, 8 and 10 s.
  int64_t time = DownToStep(earliest);
  for (int32_t file : files) {
    EntryInfo info{};
    info.modified = time;
    info.hasAttributes = 0;
    BuildEntryPath(file, path);
    if (!fileServices->ApplyEntryInfo(path, &info)) return Fail(path, failedPath, failure);
    time += kPlayOrderTimeStep;
  }
  return 1;
}
