#pragma once

#include <cstdio>
#include <memory>

#include "orvi/Export.h"

namespace Orvi {

class String;
class FileImpl;

// The SDK's handle on one open file stream (a C library FILE*). Construct opens the file; the
// destructor flushes and closes it unless it was opened with keep open. Paths are UTF-8 at the
// file system: a String path is converted, a const char* path is passed as it is. Files are
// created with the mode 0666 less the process's umask.
//
// The stream operations on a File that has no open stream return 0 (Read, Write), -1 (Seek,
// Tell, Eof, Error) or null (GetFilePointer) without an error code. The static operations set no
// error code and write no log line; on failure errno tells why.
class ORVI_EXPORT File {
public:
    File();
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the file with an fopen mode text ("rb", "wb", "ab+", "rb+", ...). keepOpen leaves
    // the stream open when the File is destroyed, for a reader that closes it itself. Fails with
    // E_ALREADY_INIT (also after a failed open: make a new File), E_INVALID_ARG for a null path
    // or mode, E_OUT_OF_MEMORY, or E_FILE_CAN_NOT_OPEN (a folder cannot be opened as a file).
    bool Construct(const String* path, const char* mode, bool keepOpen);
    bool Construct(const char* path, const char* mode);

    // Reads up to count items of size bytes; the number of whole items read.
    unsigned long Read(void* buffer, unsigned long size, unsigned long count);
    // Writes count items of size bytes; the number of whole items written.
    unsigned long Write(const void* data, unsigned long size, unsigned long count);
    // Moves the position (origin 0 from the start, 1 from the current position, 2 from the
    // end); 0 on success.
    int Seek(long offset, int origin);
    long Tell();
    // Non-zero once a read has hit the end of the file.
    int Eof();
    // Non-zero once an error occurred on the stream.
    int Error();
    // The stream, for callers that hand it to another reader; owned by the File unless keep open.
    FILE* GetFilePointer();

    // 0 when the path exists with the access asked for (0 existence, 2 write, 4 read, 6 read and
    // write), -1 otherwise.
    static int IsAccessible(const String* path, int mode);
    static int IsAccessible(const char* path, int mode);
    // Deletes the file; 0 on success, -1 on failure.
    static int Unlink(const String* path);
    static int Unlink(const char* path);
    // Renames or moves a file or folder; 0 on success, -1 on failure. An existing target is
    // never replaced (errno EEXIST). A file moved to another file system is copied, then the
    // original deleted.
    static int Rename(const String* from, const String* to);
    static int Rename(const char* from, const char* to);

private:
    bool Open(const char* path, const char* mode, bool keepOpen);

    std::unique_ptr<FileImpl> m_impl;
};

}  // namespace Orvi
