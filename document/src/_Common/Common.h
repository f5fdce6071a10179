#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "_Common/DocLog.h"

namespace Orvi {
class String;
}

namespace Orvi::Doc {

// The common file helpers of the document library. Narrow paths are UTF-8, wide paths are
// NUL-terminated UTF-16 (what Orvi::String::GetPointer gives). Copies and merges take the
// destination first.

// Copies one file. The destination is written beside itself and renamed into place only when the
// whole file was copied, so a failed copy leaves an existing destination as it was. A source
// equal to the destination (same text) succeeds without touching anything.
bool OrviCopyFile1(const char* destination, const char* source);
bool OrviCopyFile2(const String* destination, const String* source);
bool OrviCopyFile3(const unsigned short* destination, const unsigned short* source);

// Copies a folder tree into destination (created; with allowExisting non-zero an existing folder
// is entered and files of the same name are replaced). On failure everything the call created or
// replaced is put back: content that existed before the call is never lost.
bool OrviCopyDirectory(const char* destination, const char* source, int allowExisting);
bool OrviCopyDirectory(const unsigned short* destination, const unsigned short* source,
                       int allowExisting);
bool OrviCopyDirectory(const String* destination, const String* source, int allowExisting);

// Moves the files of a source tree into destination. A file whose name exists in destination
// stays in the source unless overwrite is 1. On failure every move is undone and replaced files
// come back.
bool OrviMergeDirectory(const char* destination, const char* source, int overwrite);
bool OrviMergeDirectory(const unsigned short* destination, const unsigned short* source,
                        int overwrite);
bool OrviMergeDirectory(const String* destination, const String* source, int overwrite);

// Whether something of that name is there (a symbolic link counts, even one that leads nowhere).
bool PathExists(const std::string& path);
// The file name of a path (what follows its last '/'; the whole path when it has none).
std::string FileNameOf(const std::string& path);
// The units of a text (empty for null).
std::u16string UnitsOf(const String* text);

// Deletes a folder with everything in it (symbolic links are removed, never followed).
bool OrviDeleteDirectory(const char* folder);
bool OrviDeleteDirectory(const unsigned short* folder);

// A cache folder name names one folder directly under the cache root: not empty, not "." or "..",
// no separator.
bool IsCacheFolderName(const std::string& name);

// Removes the cache folder name under root with everything in it; a missing folder succeeds. A
// name that would reach outside root is refused (E_INVALID_ARG) and nothing is removed.
bool RemoveCacheFolder(const std::string& root, const std::string& name);

// Deletes one file, logging the outcome. NULL does nothing.
void OrviDeleteFile(const String* path);

// "state.dat" of a note's cache folder: 0 closed cleanly (or missing), 1 changed, 2 open/saved.
bool SetCacheState(const String* folder, int state);
int GetCacheState(const String* folder);

// Caps a note's size at min(screen area, 4,096,000) pixels, keeping its aspect ratio.
void GetMaxWidthHeight(double width, double height, int* outWidth, int* outHeight);

// ELF hash over the first length UTF-16 units: -1 for NULL, 0 for length <= 0.
int GetStringHash(const String* text, int length);

// "<EXT>_<hash, 10 digits>" for a note file path: EXT is the upper-cased extension of the file
// name (at most 8 bytes), "ORVI" when the file name has none. NULL or empty leaves out alone.
void MakeCacheDirectoryName(const String* notePath, String* out);

// Two note paths may hash to one cache folder name. The note's path is recorded in its cache
// folder (".notepath"); IsCacheDirectoryOf tells whether a folder belongs to the note (an empty
// or missing folder belongs to anyone), and MakeUniqueCacheDirectoryName picks the first of
// "<name>", "<name>_1", "<name>_2", ... under parent that belongs to the note.
bool WriteCacheDirectoryOwner(const String* folder, const String* notePath);
bool IsCacheDirectoryOf(const String* folder, const String* notePath);
bool MakeUniqueCacheDirectoryName(const String* parent, const String* notePath, String* out);

// "%x@" of the path's hash followed by its file name (a name over 128 units shortened).
bool MakeShortFileKey(const String* path, String* out);

// Microseconds since 1970-01-01 UTC.
int64_t GetCurrentTimeMicroseconds();
// The calling thread's id (the kernel's thread id).
uint32_t GetCallingThreadId();

// The debug-log flag: 1 (the start) lets log lines show paths and texts. Only the first
// SetDebugMode takes effect; it returns the "already set" byte as it was before.
char IsDebugMode();
char SetDebugMode(char mode);
char IsDebugModeSet();

// Holds the UTF-8 form of a String.
class Utf8Text {
public:
    // Fails with E_INVALID_ARG for an empty (or NULL) text unless allowEmpty.
    bool Set(const String* text, bool allowEmpty);
    const char* Get() const { return m_text.get(); }

private:
    std::unique_ptr<char[]> m_text;
};

}  // namespace Orvi::Doc
