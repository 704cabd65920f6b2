/*
 * Carries out the playlist command: the options in force go into a form, the dialog edits the
 * form, and its values go back into playlistOptions before the worker starts. A cancelled dialog
 * changes nothing.
 */
#include "app/playlist_dialog.h"

#include "app/texts.h"
#include "app/user_workers.h"
#include "app/widgets.h"
#include "app/workers/playlist_worker.h"
#include "model/entry_table.h"
#include "ops/playlist_options.h"

void FillPlaylistForm(PlaylistForm* form) {
  form->format = playlistOptions.format;
  form->separator = playlistOptions.separator;
  form->extinf = playlistOptions.extinf;
  form->perFolder = playlistOptions.perFolder;
}

// An unknown format or separator leaves the one in force. The check boxes become 0 or 1, so
// WritePlaylists does not take a 2 in place of a 1 for a change.
void ApplyPlaylistForm(const PlaylistForm& form) {
  if (form.format == kPlaylistM3u8 || form.format == kPlaylistM3u) playlistOptions.format = form.format;
  if (form.separator == kSeparatorSlash || form.separator == kSeparatorBackslash)
    playlistOptions.separator = form.separator;
  playlistOptions.extinf = form.extinf ? 1 : 0;
  playlistOptions.perFolder = form.perFolder ? 1 : 0;
}

void WritePlaylists() {
  if (entryCount <= 0) return;
  PlaylistForm form;
  FillPlaylistForm(&form);
  if (!widgetServices->ShowPlaylistDialog(&form)) return;
  const PlaylistOptions before = playlistOptions;
  ApplyPlaylistForm(form);
  // Kept when the user changed them; options set for one run stay in that run.
  const bool changed = before.format != playlistOptions.format || before.separator != playlistOptions.separator ||
                       before.extinf != playlistOptions.extinf || before.perFolder != playlistOptions.perFolder;
  // A failed save only warns: the new options stay in force and the worker starts all the same.
  if (changed && !SavePlaylistOptions()) widgetServices->ShowMessage(UiText(kTextPlaylistOptionsNotKept), kBoxIconWarning);
  StartUserWorker(PlaylistWorker, 0);
}
