#pragma once

// Files named by paths stored in the library database or in notes (thumbnails, notes, folders,
// attached files). A stored path is outside input: it is acted on only when it lies strictly inside
// the given root folder, and it is resolved from the root one component at a time without following
// symbolic links, so a crafted row can never reach a file elsewhere. Every deletion or copy by a
// stored path goes through here.

#include <string>

namespace StoredPathFiles {

// True when the path is the root followed by "/" and a non-empty rest without empty, "." or
// ".." components. The root is an absolute path other than "/".
bool isInside(const std::string& root, const std::string& path);

// Removes the regular file at the path; false (nothing removed) when it is outside the root, a
// symbolic link or anything but a regular file, or missing.
bool removeFile(const std::string& root, const std::string& path);

// Removes the folder at the path when it is inside the root and empty.
bool removeEmptyFolder(const std::string& root, const std::string& path);

// Whether a regular file with at least one byte lies at the path inside the root.
bool hasContent(const std::string& root, const std::string& path);

// Opens the regular file at the path inside the root for reading (close-on-exec), walking from
// the root without following links and without blocking on a FIFO; the open descriptor, which
// the caller closes, or -1 when the path is outside the root or names anything but a regular
// file.
int openForReading(const std::string& root, const std::string& path);

// Creates a new empty file directly in the root (made when missing): stem + extension, or, when
// that name is taken, stem + "_" + n + extension for the first free n from 1. Never opens an
// existing file. The created path, or empty when none could be made.
std::string createExclusive(const std::string& root, const std::string& stem,
                            const std::string& extension);

// Makes sure a regular file stands at the path inside the root, creating it (empty) when no
// entry has the name; false when the entry is anything else (a link, a folder) or none can be
// made.
bool ensureRegularFile(const std::string& root, const std::string& path);

// Replaces the content of the existing regular file `to` (inside toRoot) with the bytes of the
// regular file `from` (inside fromRoot).
bool copyContent(const std::string& fromRoot, const std::string& from, const std::string& toRoot,
                 const std::string& to);

}  // namespace StoredPathFiles
