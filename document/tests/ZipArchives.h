// Archives for the zip tests: a small note folder, packing it, and a reader of the central
// directory that does not go through minizip.
#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "_Zip/Zip.h"
#include "_Zip/ZipLayer.h"
#include "kavel_test/Files.h"
#include "kavel_test/Shell.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteArrayOutputStream.h"
#include "orvi/ByteReader.h"
#include "orvi/FileOutputStream.h"

namespace zip_test {

using namespace Orvi;
using namespace kavel_test;

struct CentralEntry {
    std::string name;
    uint16_t flag = 0, method = 0;
    uint32_t crc = 0, compressedSize = 0, size = 0, offset = 0;
};

// Reads the central directory of an archive (bytes may follow the end record).
inline bool ReadCentral(const std::string& bytes, std::vector<CentralEntry>* out) {
    const size_t tail = bytes.size() < 65557 ? bytes.size() : 65557;
    size_t end = std::string::npos;
    for (size_t p = bytes.size() >= 22 ? bytes.size() - 22 : 0;; --p) {
        if (bytes.compare(p, 4, "PK\x05\x06") == 0) {
            end = p;
            break;
        }
        if (p == 0 || bytes.size() - p >= tail) break;
    }
    if (end == std::string::npos) return false;
    ByteReader r(bytes.data(), bytes.size());
    uint16_t count = 0;
    uint32_t cdSize = 0, cdOffset = 0;
    r.seek(end + 10);
    r.u16(count);
    r.u32(cdSize);
    r.u32(cdOffset);
    r.seek(cdOffset);
    for (int i = 0; i < count; ++i) {
        uint32_t sig = 0;
        uint16_t skip16, nameLength = 0, extra = 0, comment = 0, time, date;
        uint32_t skip32;
        CentralEntry e;
        r.u32(sig);
        r.u16(skip16);
        r.u16(skip16);
        r.u16(e.flag);
        r.u16(e.method);
        r.u16(time);
        r.u16(date);
        r.u32(e.crc);
        r.u32(e.compressedSize);
        r.u32(e.size);
        r.u16(nameLength);
        r.u16(extra);
        r.u16(comment);
        r.u16(skip16);
        r.u16(skip16);
        r.u32(skip32);
        r.u32(e.offset);
        std::string name(nameLength, '\0');
        r.bytes(name.data(), nameLength);
        r.skip(size_t(extra) + comment);
        if (!r.ok() || sig != 0x02014b50) return false;
        e.name = name;
        out->push_back(e);
    }
    return r.ok();
}

inline std::string StreamBytes(const ByteArrayOutputStream& s) {
    std::string out(size_t(s.GetByteArraySize()), '\0');
    s.GetByteArray(reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// A small note folder: text-like entries, a media file, a cover image.
inline void MakeNoteFolder(const std::string& root) {
    std::string page;
    for (int i = 0; i < 400; ++i) page += "stroke " + std::to_string(i * 7 % 113) + " pen ink;\n";
    WriteFile(root + "/note.note", "note header " + page);
    WriteFile(root + "/0001.page", page);
    std::string png = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 3000; ++i) png += char((i * 131 + 7) & 0xFF);
    WriteFile(root + "/media/a.png", png);
    WriteFile(root + "/cover.jpg", std::string(500, '\xD8'));
    WriteFile(root + "/end_tag.bin", std::string(64, '\x01'));
}

inline bool PackFolder(const std::string& root, IOutputStream* out, const char* password,
                       const char* exempt = nullptr) {
    Zip zip;
    auto r = Str(root);
    if (!zip.Construct(r.get())) return false;
    for (const char* name : {"note.note", "0001.page", "media/a.png", "cover.jpg", "end_tag.bin"}) {
        auto n = Str(name);
        if (!zip.Add(n.get(), true)) return false;
    }
    auto pw = password ? Str(password) : nullptr;
    auto ex = exempt ? Str(exempt) : nullptr;
    return zip.ZipStream(out, pw.get(), ex.get());
}

// Packs the note folder into a file; bytes appended after the end record when tail is given.
inline std::string PackToFile(const TempDir& dir, const char* password,
                              const char* exempt = nullptr, const std::string& tail = "") {
    const std::string root = dir / "note";
    MakeNoteFolder(root);
    const std::string path = dir / "note.kvx";
    auto p = Str(path);
    FileOutputStream out;
    EXPECT_TRUE(out.Construct(p.get()));
    EXPECT_TRUE(PackFolder(root, &out, password, exempt));
    if (!tail.empty()) {
        EXPECT_EQ(
            out.Write(reinterpret_cast<uint8_t*>(const_cast<char*>(tail.data())), int(tail.size())),
            int(tail.size()));
    }
    out.Close();
    return path;
}

inline bool SameFiles(const std::string& a, const std::string& b) {
    for (const char* name : {"note.note", "0001.page", "media/a.png", "cover.jpg", "end_tag.bin"}) {
        if (!Exists(b + "/" + name) || ReadFile(a + "/" + name) != ReadFile(b + "/" + name))
            return false;
    }
    return true;
}

inline bool HaveTool(const char* tool) {
    return Shell(std::string("command -v ") + tool + " >/dev/null") == 0;
}

// Writes an archive whose entries carry the given names (each holding its own name).
inline void WriteRawArchive(const std::string& path, const std::vector<std::string>& names,
                            const char* password = nullptr) {
    zipFile zf = Doc::ZipOpenFile(path.c_str());
    ASSERT_NE(zf, nullptr);
    for (const std::string& n : names) {
        Doc::ZipEntryWriter w;
        ASSERT_EQ(
            w.Open(zf, n.c_str(), 0, true, password,
                   uint32_t(crc32(0, reinterpret_cast<const Bytef*>(n.data()), uInt(n.size())))),
            0);
        ASSERT_EQ(w.Write(n.data(), unsigned(n.size())), 0);
        ASSERT_EQ(w.Close(), 0);
    }
    ASSERT_EQ(zipClose(zf, nullptr), 0);
}

// One entry of an archive written by WriteEntries.
struct RawEntry {
    std::string name;
    std::string data;
    bool deflate = true;
};

// Writes a plain archive of the given entries through the zip layer.
inline void WriteEntries(const std::string& path, const std::vector<RawEntry>& entries) {
    zipFile zf = Doc::ZipOpenFile(path.c_str());
    ASSERT_NE(zf, nullptr);
    for (const RawEntry& e : entries) {
        Doc::ZipEntryWriter w;
        ASSERT_EQ(w.Open(zf, e.name.c_str(), 0, e.deflate, nullptr, 0), 0);
        ASSERT_EQ(w.Write(e.data.data(), unsigned(e.data.size())), 0);
        ASSERT_EQ(w.Close(), 0);
    }
    ASSERT_EQ(zipClose(zf, nullptr), 0);
}

inline void PutU32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The offset of the end record (bytes may follow it), or npos.
inline size_t FindEndRecord(const std::string& bytes) {
    if (bytes.size() < 22) return std::string::npos;
    for (size_t p = bytes.size() - 22;; --p) {
        if (bytes.compare(p, 4, "PK\x05\x06") == 0) return p;
        if (p == 0 || bytes.size() - p > 65557) return std::string::npos;
    }
}

// Gives one entry other declared sizes in both its headers, so that they no longer describe its
// data. False when the entry is not there.
inline bool PatchEntrySizes(std::string& bytes, const std::string& name, uint32_t compressed,
                            uint32_t size) {
    const size_t end = FindEndRecord(bytes);
    if (end == std::string::npos) return false;
    ByteReader r(bytes.data(), bytes.size());
    uint16_t count = 0;
    uint32_t cdOffset = 0;
    r.seek(end + 10), r.u16(count);
    r.seek(end + 16), r.u32(cdOffset);
    size_t at = cdOffset;
    for (int i = 0; i < count && r.ok(); ++i) {
        uint16_t nameLength = 0, extra = 0, comment = 0;
        uint32_t local = 0;
        r.seek(at + 28), r.u16(nameLength), r.u16(extra), r.u16(comment);
        r.seek(at + 42), r.u32(local);
        if (!r.ok()) return false;
        if (bytes.compare(at + 46, nameLength, name) == 0 && nameLength == name.size()) {
            PutU32(bytes, at + 20, compressed);
            PutU32(bytes, at + 24, size);
            PutU32(bytes, local + 18, compressed);
            PutU32(bytes, local + 22, size);
            return true;
        }
        at += 46 + nameLength + extra + comment;
    }
    return false;
}

// An archive of one entry whose central directory names it copies times: the names differ in
// their last digits, and every one points at the same local header and data.
inline std::string WithAliases(const std::string& single, int copies) {
    const size_t end = FindEndRecord(single);
    EXPECT_NE(end, std::string::npos);
    uint32_t cdOffset = 0;
    ByteReader r(single.data(), single.size());
    r.seek(end + 16), r.u32(cdOffset);
    const std::string header = single.substr(cdOffset, end - cdOffset);
    const size_t nameLength = header.size() - 46;
    std::string out = single.substr(0, cdOffset);
    for (int i = 0; i < copies; ++i) {
        std::string h = header;
        const std::string digits = std::to_string(100000 + i).substr(1);
        h.replace(46 + nameLength - 4 - digits.size(), digits.size(), digits);  // "...NNNNN.bin"
        out += h;
    }
    std::string record = single.substr(end, 22);
    record[8] = record[10] = char(copies & 0xFF);
    record[9] = record[11] = char(copies >> 8);
    PutU32(record, 12, uint32_t(header.size() * copies));
    return out + record;
}

}  // namespace zip_test
