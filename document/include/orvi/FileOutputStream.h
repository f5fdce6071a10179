#pragma once

#include <memory>

#include "orvi/IOutputStream.h"

namespace Orvi {

class String;
class FileStreamImpl;

// An output stream over a file descriptor, opened from a path (created with mode 0666 before the
// umask; the stream owns it) or handed in (destruction leaves it open; Close closes it).
class ORVI_EXPORT FileOutputStream : public IOutputStream {
public:
    FileOutputStream();
    virtual ~FileOutputStream();
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    void Close() override;
    int Write(uint8_t* buffer, int length) override;
    int Write(uint8_t* buffer, int offset, int length) override;
    int Tell() override;
    bool Seek(int offset, int whence) override;
    bool Flush() override;

    virtual bool Construct(int descriptor);
    // Construct(filePath, true).
    virtual bool Construct(const String* filePath);
    virtual int GetFileDescriptor();

    // Opens (creating) the file; truncate false keeps the bytes beyond what is written.
    bool Construct(const String* filePath, bool truncate);

private:
    std::unique_ptr<FileStreamImpl> m_impl;
};

}  // namespace Orvi
