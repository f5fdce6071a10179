#pragma once

#include "orvi/Export.h"

namespace Orvi {

// Result of ExtractZipArchive when the archive cannot be opened; the other failures are
// minizip's negative codes (UNZ_ERRNO -1 for a file that cannot be written, UNZ_BADZIPFILE -103
// for a refused or damaged archive, UNZ_INTERNALERROR -104 when memory runs out).
inline constexpr int kZipArchiveNotOpened = 1;

// Extracts every entry of the zip archive at zipPath (UTF-8) below destDir (UTF-8, made when
// missing), replacing files of the same names; password (or null) opens encrypted entries.
// Returns 0 on success. An entry that would leave destDir (".." parts, an absolute name, a drive
// letter, a symbolic-link entry, a link already on its way) or that cannot be written fails the
// extraction; so does an archive whose entries share their data, declare sizes their data cannot
// produce or do not fit the free space, refused before anything is written. "\" in entry names
// is a folder separator. Entries written before a failing one stay.
ORVI_EXPORT int ExtractZipArchive(const char* zipPath, const char* destDir, const char* password);

}  // namespace Orvi
