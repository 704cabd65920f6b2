// Putting right what a quick save left when it was cut off (the program
// killed, the machine off, the stick pulled): its work folder "Qelvo_tmp"
// inside the folder it was saving, holding entries under their paths
// relative to that folder.
#pragma once
#include <cstdint>

// Whether the table's entry is such a work folder.
int32_t IsWorkFolder(int32_t index);
// Moves every entry of workFolder back to its place below folder: folders
// are made where they are missing, a file goes back only where nothing is
// in its place (moves never replace); then the emptied work folders go.
// Returns 1 when the work folder is gone; *leftBehind counts the files
// that could not go back and stay in it.
int32_t PutBackWorkFolder(const char16_t* workFolder, const char16_t* folder, int32_t* leftBehind);
