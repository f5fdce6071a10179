#pragma once

// Unpacks a whole zip archive into a folder: the background packages the program downloads and
// the cloud agent's sync packages. Paths are UTF-8.

// Result codes besides 0 (success) and minizip's negative codes of the first failing entry.
constexpr int kExtractArchiveNotOpened = 1;
constexpr int kExtractBadDestination = -102;  // no destination, or one over 255 bytes
constexpr int kExtractMaxDestinationLength = 255;

// Extracts every entry of the archive below destFolder (made when missing), replacing files of
// the same names. An entry that would leave the folder (".." parts, an absolute name, a link) or
// cannot be written fails the extraction, as does an archive whose sizes are impossible or do
// not fit the free space (refused before anything is written). password may be null.
int extractZipFile(const char* zipPath, const char* destFolder, const char* password);
