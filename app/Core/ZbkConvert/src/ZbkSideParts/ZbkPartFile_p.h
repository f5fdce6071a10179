#pragma once

// A part file opened for one read, by its path or by its name in a folder the walk holds open,
// and the scan of an opened part with a compiled-in handler. The package walk opens each part
// relative to its folder, so the system looks up one name rather than the whole path, and no
// folder on the way can be swapped for a link between the walk and the read.

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ZbkTagScanner/ZbkScan_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace ZbkConvert {

// A regular file of at most ZbkTagScanner::kMaxPartBytes open for reading, or none; closed
// when it goes. No link is followed, and a pipe is refused without waiting for a writer.
class ZbkPartFile {
public:
    ZbkPartFile() = default;
    explicit ZbkPartFile(const std::string& path) {
        size_t bytes = 0;
        fd_ = zbk_scan::OpenPart(path, &bytes);
        if (fd_ >= 0) bytes_ = bytes;
    }
    // The entry name of the folder open as folderFd.
    ZbkPartFile(int folderFd, const char* name) {
        size_t bytes = 0;
        fd_ = zbk_scan::OpenPartAt(folderFd, name, &bytes);
        if (fd_ >= 0) bytes_ = bytes;
    }
    ZbkPartFile(const ZbkPartFile&) = delete;
    ZbkPartFile& operator=(const ZbkPartFile&) = delete;
    ~ZbkPartFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The part's size when it was opened.
    size_t bytes() const { return bytes_; }

private:
    int fd_ = -1;
    size_t bytes_ = 0;
};

// Scans an opened part from its start with a compiled-in handler (see zbk_scan::Scan), filtered
// when prefixes are given; kNoFile for none. A handler with sized(bytes) is told the part's size
// before the first call.
template <class H>
int ScanPart(const ZbkPartFile& part, H& handler,
             const std::vector<std::string_view>* prefixes = nullptr) {
    if (!part.isOpen()) return ZbkTagScanner::kNoFile;
    if constexpr (requires { handler.sized(part.bytes()); }) handler.sized(part.bytes());
    ZbkElement element;
    return zbk_scan::Scan(zbk_scan::DescriptorReader{part.fd(), part.bytes()}, handler, prefixes,
                          element);
}

}  // namespace ZbkConvert
