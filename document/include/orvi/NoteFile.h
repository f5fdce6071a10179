#pragma once

#include <cstdint>

#include "orvi/Export.h"
#include "orvi/Orientation.h"

namespace Orvi {

class String;

// Operations on a note file that is not open as a document: the library views, file operations
// and sync list, mark, lock, copy and clean notes with them without loading the notes. Most of
// them read only the end tag that summarises the note. The operations that rewrite a note
// (lock, unlock, cover picture, favourite mark) write the new file beside it and put it in place
// with one rename once it is on disk, so a failure at any step leaves the note as it was.
//
// Several queries also accept a legacy memo file. The app directory is the application's cache
// directory, the folder that holds the document library's folder "OrviSDK30". Failures return
// false (or 0) and set the thread's last error.
class ORVI_EXPORT NoteFile {
public:
    // Whether the note's "note.note" entry is encrypted.
    static bool IsLocked(const String* filePath);
    // Encrypts every entry but the cover picture with the password (which may not be empty).
    static bool Lock(const String* appDirectory, const String* filePath, const String* password);
    // Decrypts every entry; a wrong password fails with E_INVALID_PASSWORD.
    static bool Unlock(const String* appDirectory, const String* filePath, const String* password);
    // Copies a note; the copy's note id is cleared so that it gets an identity of its own.
    static bool Copy(const String* destPath, const String* srcPath);
    // A note with a readable end tag, or a legacy memo file.
    static bool IsValid(const String* filePath);
    static bool SetFavorite(const String* filePath, bool favorite);
    static bool IsFavorite(const String* filePath);
    // IsLocked and IsFavorite in one open of the note: the end of the file is read once and both
    // answers come from it. Either pointer may be null; each answer is false where its own query
    // would fail. False (both answers false) when the file does not open as a regular file.
    static bool GetLockAndFavorite(const String* filePath, bool* locked, bool* favorite);
    // Replaces the cover picture (scaled down for wide notes); password for a locked note.
    static bool SetCoverImage(const String* appDirectory, const String* filePath,
                              const String* password, const String* picturePath);
    // Extracts the cover picture into a new temporary folder and gives its path (empty when the
    // note has none). Needs no password, also for a locked note.
    static bool GetCoverImage(const String* appDirectory, const String* filePath,
                              String* picturePath);
    static Orientation GetOrientation(const String* filePath);
    // Whether the note's cache folder holds changes not yet saved; lastEditedTime (may be null)
    // receives the time of the last change in microseconds since 1970.
    static bool HasUnsavedData(const String* appDirectory, const String* filePath,
                               int64_t* lastEditedTime);
    // Cuts the note data off the end of the file and keeps whatever precedes it.
    static bool RemoveNote(const String* filePath);
    // width and height may be null; the height is rounded up.
    static bool GetSize(const String* filePath, int* width, int* height);
    static bool GetAppName(const String* filePath, String* name);
    static bool GetAppVersion(const String* filePath, int* major, int* minor, String* patchName);
    // The note's minimum format version; 3 for a legacy memo file; 0 on failure.
    static unsigned long GetFormatVersion(const String* filePath);

private:
    NoteFile();
    ~NoteFile();
};

}  // namespace Orvi
