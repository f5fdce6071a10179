/*
 * Builds in memory the replies a download run meets: a catalogue names items, an item's reply
 * names the URL of its package, and the package is a zip of generated PNG pictures. Tests put
 * these strings into the routes of the one shared server, keyed by the request target cut from a
 * full URL. Entry names and XML texts are written as given, without escaping, so a test can also
 * describe a package that has to be refused.
 */
#pragma once

// Fixtures of the background downloads' tests: zip archives written from the zip format (stored
// entries, any names and attributes), pictures as PNG bytes, catalogue and item replies, and a
// content server shared by the test program.

#include <QBuffer>
#include <QImage>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "kavel_test/ContentServer.h"

namespace download_test {

struct ZipEntry {
    std::string name;
    std::string data;
    uint32_t unixMode = 0100644;
};

// The CRC-32 of the zip format, worked out bit by bit: 0u - (crc & 1u) is all ones when the low
// bit is set and zero otherwise, so the polynomial is applied without a branch. Empty data gives
// 0.
inline uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, as zip wants it: 0x04034b50 through Put32 comes out as the bytes 50 4b 03 04.
// Bits above the lowest 16 are dropped.
inline void Put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A zip archive of stored entries.
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
    constexpr uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50,
                       kEndOfCentral = 0x06054b50, kVersion20 = 20, kMadeOnUnix = 3 << 8,
                       kDosDate = (45u << 25) | (1u << 21) | (1u << 16);
    std::string out, central;
    for (const ZipEntry& e : entries) {
        // Taken before the local header is written, because the central directory points at that
        // header's first byte. The second entry's offset is therefore 30 header bytes plus the
        // first entry's name and data.
        const uint32_t offset = uint32_t(out.size());
        const uint32_t crc = Crc32(e.data);
        Put32(out, kLocalHeader);
        Put16(out, kVersion20);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, kDosDate);
        Put32(out, crc);
        Put32(out, uint32_t(e.data.size()));
        Put32(out, uint32_t(e.data.size()));
        Put16(out, uint32_t(e.name.size()));
        Put16(out, 0);
        out += e.name;
        out += e.data;
        Put32(central, kCentralHeader);
        Put16(central, kMadeOnUnix | kVersion20);
        Put16(central, kVersion20);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, kDosDate);
        Put32(central, crc);
        Put32(central, uint32_t(e.data.size()));
        Put32(central, uint32_t(e.data.size()));
        Put16(central, uint32_t(e.name.size()));
        for (int i = 0; i < 4; ++i) Put16(central, 0);
        // Unix readers find the file mode in the high half of this field, and only because
        // kMadeOnUnix marks the entry as made there.
        Put32(central, e.unixMode << 16);
        Put32(central, offset);
        central += e.name;
    }
    const uint32_t centralOffset = uint32_t(out.size());
    out += central;
    Put32(out, kEndOfCentral);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

inline std::string Png(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A package as the server gives it: thumbnail, preview and background pictures.
inline std::string Package(const std::string& title) {
    return MakeZip({{title + "/Thumbnail.png", Png(4, 4, Qt::green)},
                    {title + "/Preview.png", Png(6, 8, Qt::blue)},
                    {title + "/Background.png", Png(8, 8, Qt::white)}});
}

struct CatalogueItem {
    int id;
    std::string title;
    std::string preview = "https://example.invalid/p.png";
};

inline std::string Catalogue(const std::vector<CatalogueItem>& items, bool withCount = true) {
    std::string out = "<?xml version=\"1.0\"?><backgroundlist>";
    if (withCount) out += "<count>" + std::to_string(items.size()) + "</count>";
    // The "ko" title comes first and is x for each item, so code that took the first title instead
    // of the "en" one would show x.
    for (const CatalogueItem& i : items)
        out += "<backgrounditem id=\"" + std::to_string(i.id) + "\"><thumbnailurl>https://t/" +
               std::to_string(i.id) + "</thumbnailurl><previewurl>" + i.preview +
               "</previewurl><filesize>" + std::to_string(1000 + i.id) +
               "</filesize><title lang=\"ko\">x</title><title lang=\"en\">" + i.title +
               "</title></backgrounditem>";
    return out + "</backgroundlist>";
}

inline std::string ItemReply(const std::string& packageUrl) {
    return "<backgrounddownload><backgroundurl>" + packageUrl +
           "</backgroundurl></backgrounddownload>";
}

// The request target of a full URL of the server.
inline std::string Target(const std::string& url) {
    const size_t slash = url.find('/', 8);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

// The content server of the test program, started once; each test sets its routes.
inline kavel_test::ContentServer& SharedContentServer() {
    static kavel_test::ContentServer server;
    return server;
}

}  // namespace download_test
