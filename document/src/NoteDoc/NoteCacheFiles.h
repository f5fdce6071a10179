#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NoteDoc/NoteHeader.h"

namespace Orvi::Doc {

// The files a note keeps in its cache folder, by path (UTF-8). Every write is checked: a file is
// written whole beside its target and renamed into place, after the old version became the
// ".bak" beside it.

inline constexpr const char* kNoteHeaderFile = "note.note";
inline constexpr const char* kPageIdFile = "pageIdInfo.dat";
inline constexpr const char* kTemplatePageIdFile = "templatePageIdInfo.dat";
inline constexpr const char* kAttachFolder = "attach";
inline constexpr const char* kAttachTableFile = "attach/attachInfo.dat";
inline constexpr const char* kNoMediaFile = ".nomedia";
inline constexpr const char* kBackupSuffix = ".bak";
// Held (flock) by the one writer of a writable cache folder; never packed or copied.
inline constexpr const char* kLockFile = ".lock";
// Present while an extraction writes every entry over an existing folder: a folder that still has
// it was cut off half-way and is extracted whole again.
inline constexpr const char* kExtractingFile = ".extracting";

// Renames path to path + ".bak" (an older backup deleted first); a missing path succeeds.
bool MakeBackupFile(const std::string& path);
// Puts path + ".bak" back in place of path; false when there is no backup to restore.
bool RestoreBackupFile(const std::string& path);

// Backs up path, then writes bytes as its new contents. On failure the backup is put back.
bool WriteNoteCacheFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Reads a whole file of at most limit bytes (a longer one is refused with E_INVALID_DATA).
bool ReadNoteCacheFile(const std::string& path, size_t limit, std::vector<uint8_t>* out);

// The empty ".nomedia" file of a cache folder.
bool MakeNoMediaFile(const std::string& cacheDir);
// The "attach" folder of a writable note's cache folder.
bool MakeAttachDirectory(const std::string& cacheDir, bool readOnly);

// The full path of the note's cover image in its cache folder, when the cover opens for reading.
// A cover name that is no plain entry of the folder is refused (E_INVALID_DATA); an empty name
// means no cover: false without a code.
bool GetCoverImagePath(const std::string& cacheDir, const std::string& coverName, std::string* out);

// The modified time in the "note.note" of a cache folder.
bool GetModifiedTime(const std::string& cacheDir, int64_t* out);

// Reads a page-id list file of the cache folder (kPageIdFile or kTemplatePageIdFile) into ids.
// When the file cannot be read and tryBackup is set (a kept folder with unsaved changes), the
// ".bak" is read instead, into a list emptied of what the failed read added.
bool LoadPageIdList(const std::string& cacheDir, const char* fileName, bool tryBackup,
                    std::vector<std::u16string>* ids);
// Writes a page-id list file of the cache folder.
bool SavePageIdList(const std::string& cacheDir, const char* fileName,
                    const std::vector<NoteString>& ids);

// Reads "attach/attachInfo.dat" into table (entries before a failure stay).
bool LoadAttachTable(const std::string& cacheDir, AttachTable* table);
// Writes "attach/attachInfo.dat"; an empty table writes nothing.
bool SaveAttachTable(const std::string& cacheDir, const AttachTable& table);

}  // namespace Orvi::Doc
