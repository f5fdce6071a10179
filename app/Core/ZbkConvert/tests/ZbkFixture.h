#pragma once

// Scratch folders, part files and zip archives written with minizip for the notebook tests.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ZbkTest {

namespace fs = std::filesystem;

// A folder of its own for one test, removed at its end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "zbk-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // The folder with a trailing '/'.
    std::string path() const { return path_ + "/"; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct ZipEntry {
    std::string name;
    std::string data;
    const char* password = nullptr;
    bool link = false;          // made on Unix as a symbolic link to data
    bool stored = false;        // no compression
    int64_t declaredSize = -1;  // stored raw with this uncompressed size
    bool badCrc = false;        // stored raw with a wrong CRC
};

// Writes the entries with minizip; false when any step fails.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo fi{};
        uLong madeBy = 0;
        if (e.link) {
            madeBy = 3u << 8;
            fi.external_fa = (0120777ul) << 16;
        }
        const bool raw = e.declaredSize >= 0 || e.badCrc;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                static_cast<uInt>(e.data.size()));
        const int method = (e.stored || raw || e.link) ? 0 : Z_DEFLATED;
        ok = ok && zipOpenNewFileInZip4_64(zf, e.name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr,
                                           method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS,
                                           DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, e.password,
                                           e.password ? crc : 0, madeBy, 0, 0) == ZIP_OK;
        ok = ok &&
             zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
        if (raw)
            ok = ok && zipCloseFileInZipRaw64(
                           zf, e.declaredSize >= 0 ? uint64_t(e.declaredSize) : e.data.size(),
                           e.badCrc ? crc ^ 1u : crc) == ZIP_OK;
        else
            ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// The parts of a small sound package, by name.
inline std::vector<ZipEntry> MinimalPackage() {
    return {
        {"kavel/kavel.xml",
         "<?xml version=\"1.0\"?>\n<kv:document><kv:page><kv:pgSz kv:w=\"800\" kv:h=\"600\"/>"
         "</kv:page><kv:KavelObj kv:type=\"3\"><v:shape id=\"s1\" strokecolor=\"#0f0\"/>"
         "</kv:KavelObj></kv:document>\n"},
        {"kavel/_rels/kavel.xml.rels",
         "<Relationships><Relationship Id=\"rId7\" Target=\"media/img3.png\"/></Relationships>"},
        {"kavel/font.xml", "<kv:fonts><kv:font kv:name=\"Sans\"></kv:font></kv:fonts>"},
        {"kavel/settings.xml", "<kv:settings><kv:zoom kv:percent=\"150\"/></kv:settings>"},
        {"kavel/styles.xml", "<kv:styles><kv:rPr><kv:b /></kv:rPr></kv:styles>"},
    };
}

}  // namespace ZbkTest
