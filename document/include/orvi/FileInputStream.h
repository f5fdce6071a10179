#pragma once

#include <memory>

#include "orvi/IInputStream.h"

namespace Orvi {

class String;
class FileStreamImpl;

// An input stream over a file descriptor, opened from a path (the stream owns it) or handed in
// (destruction leaves it open; Close closes it).
class ORVI_EXPORT FileInputStream : public IInputStream {
public:
    FileInputStream();
    virtual ~FileInputStream();
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    void Close() override;
    int Read(uint8_t* buffer, int length) override;
    int Read(uint8_t* buffer, int offset, int length) override;
    int Tell() override;
    bool Seek(int offset, int whence) override;
    // Skipping past the end is allowed and counts in full.
    int Skip(int count) override;

    virtual bool Construct(int descriptor);
    virtual bool Construct(const String* filePath);
    virtual int GetFileDescriptor() const;

private:
    std::unique_ptr<FileStreamImpl> m_impl;
};

}  // namespace Orvi
