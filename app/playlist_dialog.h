// The playlist dialog's contents and command 135, which shows it and then
// writes the playlists.
#pragma once
#include <cstdint>

struct PlaylistForm {
  int32_t format;     // kPlaylistM3u8 or kPlaylistM3u
  int32_t separator;  // kSeparatorSlash or kSeparatorBackslash
  int32_t extinf;     // the check boxes
  int32_t perFolder;
};

// The form for the options in force.
void FillPlaylistForm(PlaylistForm* form);
// The options the form holds, in force from now on.
void ApplyPlaylistForm(const PlaylistForm& form);

// The command: the dialog on the options in force; OK keeps the options when
// the user changed them (with a warning when they cannot be kept) and starts the writer.
void WritePlaylists();
