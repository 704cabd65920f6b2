// The year shown for a folder: that of its first direct-child audio file.
#pragma once
#include <cstdint>

// Looks the year up the first time it is asked for, once per load.
void LoadFolderYear(int32_t folder);
// The same for every child folder of folder.
void LoadChildFolderYears(int32_t folder);

// The file whose year the folder shows: its first direct-child audio file
// that a Mac did not leave, else its first other file that a Mac did not
// leave; -1 when it holds none. Reads nothing from the drive.
int32_t FolderYearFile(int32_t folder);
// Whether LoadFolderYear(folder) would read a file from the drive.
int32_t FolderYearReadsFile(int32_t folder);
// What LoadFolderYear leaves once year has been read from file (FolderYearFile
// of folder): the file's and the folder's year, and the folder marked as looked up.
void KeepFolderYear(int32_t folder, int32_t file, const char16_t* year);
