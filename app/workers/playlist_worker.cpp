/*
 * Writes playlist files of the play order into the loaded folders. The work runs in stages, each
 * over the whole plan: Plan picks the folders and their paths, PlaylistContents fills in the
 * bytes, and AllWritable and MayReplaceExisting must both agree before WriteAll touches the disk.
 * A refusal at an earlier stage therefore leaves no playlist written. The stages share the
 * progress bar, which ShowWritten or the worker's failure branch takes down, and a success may
 * reload the table through LoadWorker.
 */
#include "app/workers/playlist_worker.h"

#include <string>
#include <vector>

#include "app/menu_state.h"
#include "app/order_state.h"
#include "app/texts.h"
#include "app/view/folder_tree.h"
#include "app/view/layout.h"
#include "app/view/status.h"
#include "app/widgets.h"
#include "app/workers/load_worker.h"
#include "app/workers/save_outcome.h"
#include "model/app_state.h"
#include "model/entry_table.h"
#include "ops/playlist_writer.h"
#include "ops/whole_file.h"
#include "platform/fs.h"

namespace {
constexpr int kTextUnits = 2 * kMaxPath + 160;

struct PlannedPlaylist {
  int32_t folder;
  char16_t path[kMaxPath];
  std::vector<int32_t> files;
  // Empty while the plan is made; PlaylistWorker fills it before the checks, which read unwritable
  // from it.
  PlaylistText text;
};

void ShowWriteFailure(const char16_t* path, const FsFailure& failure);

// The top playlist at the loaded root, then one for each folder with audio
// files of its own when asked for. A playlist whose path would not fit stops
// the plan (*fits 0), the user told which folder.
std::vector<PlannedPlaylist> Plan(bool* fits) {
  *fits = true;
  std::vector<PlannedPlaylist> plan;
  for (int32_t folder = 0; folder < entryCount; ++folder) {
    // Entry 0 is exempt from the perFolder test, so the top playlist is tried first; folders below
    // it count only with perFolder on.
    if (!EntryTable[folder]->isFolder || (folder > 0 && !playlistOptions.perFolder)) continue;
    PlannedPlaylist playlist{folder, u"", PlayOrderFiles(folder, folder == 0), {}};
    if (playlist.files.empty()) continue;
    char16_t name[kMaxPath];
    char16_t folderPath[kMaxPath];
    char16_t separator[2] = {fileServices->Separator(), 0};
    const bool named = PlaylistFileName(folder, folder == 0, playlistOptions.format, name);
    if (!BuildEntryPath(folder, folderPath)) CopyText(folderPath, kMaxPath, EntryTable[folder]->name);
    const int length = TextLength(folderPath);
    if (length > 0 && folderPath[length - 1] == separator[0]) separator[0] = 0;
    if (!named || FormatText(playlist.path, kMaxPath, u"%s%s%s", folderPath, separator, name) < 0) {
      ShowWriteFailure(folderPath, FsFailure{FsError::PathTooLong, u""});
      *fits = false;
      // The worker tests fits before it tests for an empty plan, so the user does not also hear
      // that there is no audio.
      return {};
    }
    plan.push_back(std::move(playlist));
    if (folder == 0 && !playlistOptions.perFolder) break;
  }
  return plan;
}

void ShowWithPath(TextId format, const char16_t* path) {
  char16_t text[kTextUnits];
  FormatText(text, kTextUnits, UiText(format), path);
  widgetServices->ShowMessage(text, kBoxIconWarning);
}

void ShowWriteFailure(const char16_t* path, const FsFailure& failure) {
  char16_t text[kTextUnits];
  FormatText(text, kTextUnits, UiText(kTextFailWriteFile), path, ReasonPhrase(failure, UiText(kTextReasonNotWritten)));
  widgetServices->ShowMessage(text, kBoxIconError);
}

// Every line could be written; otherwise the user hears which file stops it.
bool AllWritable(const std::vector<PlannedPlaylist>& plan) {
  for (const PlannedPlaylist& playlist : plan) {
    // The index of an entry that cannot be written into the playlist, negative when there is none.
    if (playlist.text.unwritable < 0) continue;
    char16_t path[kMaxPath];
    if (!BuildEntryPath(playlist.text.unwritable, path)) CopyText(path, kMaxPath, EntryTable[playlist.text.unwritable]->name);
    ShowWithPath(kTextPlaylistNameUnwritable, path);
    return false;
  }
  return true;
}

// Playlists that exist are replaced only when the user says so; a folder
// in a playlist's place is never touched.
bool MayReplaceExisting(const std::vector<PlannedPlaylist>& plan) {
  const PlannedPlaylist* first = nullptr;
  int32_t existing = 0;
  for (const PlannedPlaylist& playlist : plan) {
    const uint32_t attributes = fileServices->GetAttributes(playlist.path);
    if (attributes == kInvalidFileAttributes) continue;
    if (attributes & kFileAttributeDirectory) {
      ShowWriteFailure(playlist.path, FsFailure{FsError::Exists, u""});
      return false;
    }
    // Only the first one's path is kept; with 4 existing playlists the question gets that path and
    // 3 for the others.
    if (existing++ == 0) first = &playlist;
  }
  if (existing == 0) return true;
  char16_t text[kTextUnits];
  if (existing == 1)
    FormatText(text, kTextUnits, UiText(kTextAskReplaceFile), first->path);
  else
    FormatText(text, kTextUnits, UiText(kTextAskReplacePlaylists), first->path, existing - 1);
  return widgetServices->ShowMessage(text, kBoxYesNo | kBoxIconQuestion) == kAnswerYes;
}

// 1 when all were written.
int32_t WriteAll(const std::vector<PlannedPlaylist>& plan) {
  for (const PlannedPlaylist& playlist : plan) {
    FsFailure failure{};
    if (!WriteWholeFile(playlist.path, playlist.text.bytes, &failure)) {
      ShowWriteFailure(playlist.path, failure);
      // Stops at the first failure; playlists written before it stay on the disk.
      return 0;
    }
    widgetServices->ProgressStep(progressBar);
  }
  return 1;
}

// The new playlists show in the list when no edit would be lost by a reload.
void ShowWritten(int32_t playlists, int32_t files) {
  widgetServices->ProgressDestroy(progressBar);
  if (!orderChanged) {
    // Remembered across the reload, which may bring fewer entries, hence the test against the new
    // entryCount before the folder is expanded.
    const int32_t selected = selectedFolder;
    CopyText(targetPath, kMaxPath, EntryTable[0]->name);
    widgetServices->WaitForWorker(widgetServices->StartWorker(LoadWorker, 0));
    if (selected >= 0 && selected < entryCount) ExpandToEntry(selected);
  }
  char16_t status[kTextUnits];
  FormatText(status, kTextUnits, UiText(kTextStatusPlaylistsWritten), playlists, files);
  ShowStatus(status);
}
}  // namespace

uint32_t PlaylistWorker(intptr_t) {
  if (entryCount <= 0) return 0;
  bool fits = true;
  std::vector<PlannedPlaylist> plan = Plan(&fits);
  if (!fits) return 0;
  if (plan.empty()) {
    widgetServices->ShowMessage(UiText(kTextPlaylistNoAudio), kBoxIconWarning);
    return 0;
  }
  SetBusy(1);
  ShowStatus(UiText(kTextStatusWritingPlaylist));
  CreateProgressBar();
  // Two steps a playlist, one for its text and one for its file: 3 playlists give a range of 0 to
  // 6.
  widgetServices->ProgressSetRange(progressBar, 0, 2 * static_cast<int32_t>(plan.size()));
  widgetServices->ProgressSetStep(progressBar, 1);
  widgetServices->ProgressSetPos(progressBar, 0);
  for (PlannedPlaylist& playlist : plan) {
    playlist.text = PlaylistContents(playlist.folder, playlist.files, playlistOptions);
    widgetServices->ProgressStep(progressBar);
  }
  // The order matters: the question comes only after the texts have passed as writable, and the
  // writing only after the answer.
  if (AllWritable(plan) && MayReplaceExisting(plan) && WriteAll(plan)) {
    // The plan is not empty here, so front() exists; the file count shown is that of the first
    // playlist alone.
    ShowWritten(static_cast<int32_t>(plan.size()), static_cast<int32_t>(plan.front().files.size()));
  } else {
    widgetServices->ProgressDestroy(progressBar);
    ShowStatus(nullptr);
  }
  SetBusy(0);
  return 0;
}
