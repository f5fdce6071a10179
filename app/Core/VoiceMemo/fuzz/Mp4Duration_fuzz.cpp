// The bytes are an audio file whose length the memo list reads. Read from memory and from a
// file of exactly those bytes, both give the same length, and no read walks more than the
// reader's limit of box headers.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "Mp4DurationReader/Mp4DurationReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mp4DurationReader::ReadStats stats;
    const uint32_t fromMemory = Mp4DurationReader::fromBytes(data, size, &stats);
    if (stats.boxHeaders > Mp4DurationReader::kMaxBoxHeaders) std::abort();

    const int fd = ::memfd_create("mp4", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    if (written == size) {
        const uint32_t fromFile = Mp4DurationReader::fromDescriptor(fd, &stats);
        if (fromFile != fromMemory || stats.boxHeaders > Mp4DurationReader::kMaxBoxHeaders)
            std::abort();
    }
    ::close(fd);
    return 0;
}
