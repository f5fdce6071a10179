// Bad archives for the zip reader: the bytes are written to a file, opened as a stream and as a
// file, listed, and unpacked (all entries, and one by name) into a scratch folder that is
// removed after every input. Nothing may crash, leak or land outside the scratch folder.
#include <fcntl.h>
#include <minizip/unzip.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "_Common/Common.h"
#include "_Zip/Unzip.h"
#include "_Zip/ZipLayer.h"
#include "orvi/ByteArrayInputStream.h"
#include "orvi/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // A scratch folder per input, gone again before the next one.
    char pattern[] = "/tmp/orvi-unzip-fuzz-XXXXXX";
    if (!::mkdtemp(pattern)) return 0;
    const std::string root = pattern;
    const std::string zipPath = root + "/in.zip";
    const std::string dest = root + "/out";
    // An odd-sized input is tried with a password, an even one without.
    const char* password = (size & 1) ? "pw" : nullptr;

    FILE* f = std::fopen(zipPath.c_str(), "wb");
    if (!f) {
        ::rmdir(root.c_str());
        return 0;
    }
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    Orvi::String path, destDir;
    path.Construct(zipPath.c_str());
    destDir.Construct(dest.c_str());

    // List the entries through the stream layer and remember the first name.
    std::string first;
    Orvi::ByteArrayInputStream in;
    if (in.Construct(const_cast<uint8_t*>(data), static_cast<int>(size))) {
        unzFile uf = Orvi::Doc::UnzOpenStream(&in);
        if (uf) {
            int count = 0;
            for (int err = unzGoToFirstFile(uf); err == UNZ_OK && count < 1000;
                 err = unzGoToNextFile(uf), ++count) {
                unz_file_info info;
                char name[256];
                if (unzGetCurrentFileInfo(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                    UNZ_OK)
                    break;
                if (first.empty()) first.assign(name, strnlen(name, sizeof name));
            }
            unzClose(uf);
        }
        in.Seek(0, Orvi::IInputStream::INPUT_STREAM_SEEK_SET);
        Orvi::Unzip unzip;
        if (unzip.Construct(&in, first.empty() ? "note.note" : first.c_str(), password))
            unzip.Unzip1(&destDir, password, true, nullptr);
    }

    Orvi::Unzip::IsFileLock(&path, "note.note");
    if (!first.empty()) {
        Orvi::String entry;
        entry.Construct(first.c_str());
        Orvi::Unzip::Unzip3(&path, &destDir, &entry, password, false);
    }
    Orvi::Unzip::Unzip2(&path, &destDir, password, false, nullptr);
    // The private form the note rewrites use, over a descriptor.
    const int fd = ::open(zipPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        Orvi::Unzip::UnzipPrivate(fd, &destDir, password, nullptr);
        ::close(fd);
    }

    Orvi::Doc::OrviDeleteDirectory(dest.c_str());
    ::unlink(zipPath.c_str());
    ::rmdir(root.c_str());
    return 0;
}
