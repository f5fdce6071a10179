#pragma once

// The disk steps of the library's file operations. A file is never written over in place: a copy
// is written beside its target under a private temporary name, flushed (the folder too) and
// renamed into place; a move within one file system is one rename that never replaces a target
// it was not told to. Links are never followed: a path is taken as the entry it names. Every
// step fails with errno set and leaves the target as it was.

#include <string>

namespace FileOps {

// The name a copy is written under beside its target: ".kavel-part-" and 16 hexadecimal digits
// made from the target's name (fixed length, so a target name of 255 bytes has one too).
std::string temporaryNameFor(const std::string& target);
// Whether the last component of the path has the form of such a name.
bool isTemporaryName(const std::string& path);

// lstat questions: an entry of any kind, a real folder, a regular file.
bool entryExists(const std::string& path);
bool isRealFolder(const std::string& path);
bool isRegularFile(const std::string& path);

// The folder part and the last component of a "/" path.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// Length in UTF-16 units of UTF-8 text (the unit the library's path limits count in).
size_t textLength(const std::string& utf8);

enum class MoveResult {
    Moved,
    TargetExists,  // refused: something is at the target
    CrossDevice,   // source and target lie on different file systems
    Failed,        // errno says why
};

// Moves the entry (a file or a whole folder) in one rename. replace: a file target is replaced
// (the user said Yes); otherwise an existing target refuses the move.
MoveResult moveEntry(const std::string& source, const std::string& target, bool replace);

// Copies the regular file to the target through the temporary name: written, flushed, renamed
// into place (over an existing target only when replace), the folder flushed. A failed copy
// removes its temporary file.
bool copyFile(const std::string& source, const std::string& target, bool replace);

// Makes the folder and flushes its parent; false when it could not be made (or exists).
bool makeFolder(const std::string& path);
// Removes a file (or link) entry, or an empty folder; the folder holding it is flushed.
bool removeFile(const std::string& path);
bool removeEmptyFolder(const std::string& path);
// Flushes a folder's entries to the disk.
bool syncFolder(const std::string& path);

// Whether the two regular files hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b);

}  // namespace FileOps
