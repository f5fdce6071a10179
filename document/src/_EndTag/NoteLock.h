#pragma once

#include <sys/stat.h>

#include <string>

namespace Orvi::Doc {

// Whether the existing file at path (st: its status, links followed) may be rewritten as a note:
// a regular file that has a write permission bit and that this process may write. The one rule
// of the closed-note rewrites and of a save over a note.
bool MayRewriteNote(const std::string& path, const struct stat& st);

// Holds a closed note for one rewrite (lock, unlock, cover picture, favourite mark, removal).
// Rewrites of one note run one after the other, in this process and in every other: each takes
// an exclusive advisory lock (flock) on the note file first. A rewrite puts its result in place
// by renaming a new file over the note, so a rewrite that waited on the file that was replaced
// opens the note again and waits on the new one. Once held, the rewrite reads the note only
// through Descriptor(), so that what it parsed and what it copies are one and the same file.
class NoteLock {
public:
    NoteLock() = default;
    ~NoteLock();
    NoteLock(const NoteLock&) = delete;
    NoteLock& operator=(const NoteLock&) = delete;

    // Opens the note at path (UTF-8; a link is followed to the file it names) and waits for its
    // lock. A note that is missing, not a plain file, or that may not be written (the process
    // lacks write permission, or the file has no write permission bit for anyone, which holds
    // for every user) fails with E_FILE_CAN_NOT_OPEN after a line naming operation.
    bool Acquire(const std::string& path, const char* operation);

    // The note, open for reading and writing; -1 until acquired.
    int Descriptor() const { return m_fd; }
    // The note's path with every link resolved.
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace Orvi::Doc
