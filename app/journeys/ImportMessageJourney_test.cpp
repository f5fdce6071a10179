// File > Import with a file that claims to be a PDF and is not: the box says the conversion
// failed and names the file. A small notebook package that would inflate to many megabytes and
// is no notebook: refused before it is unpacked, with its box.

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kavel_test/Files.h"
#include "kavel_test/Journey.h"

namespace {

using kavel_test::Journey;

TEST(ImportMessageJourney, AFileThatIsNoPdfIsNamedInTheFailureBox) {
    Journey journey;
    journey.passFirstStart();
    const std::string path = journey.profile().home() + "/Holiday plans.pdf";
    std::ofstream(path) << std::string(3000, '\x7f');
    journey.menu({"File", "Import", "Kavel files"});
    journey.waitWindow("Import");
    journey.type(path);
    journey.key("Return");
    journey.waitWindowGone("Import");
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("PDF Convert Fail"), std::string::npos) << said;
    EXPECT_NE(said.find("Holiday plans.pdf"), std::string::npos) << said;
    EXPECT_EQ(said.find("Covert"), std::string::npos) << said;
    EXPECT_EQ(journey.query("SELECT count(*) FROM Files WHERE IsFolder = 0")[0][0], "0");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

// A zip archive of one deflated entry, written here (zlib's deflate through qCompress, whose
// two-byte header and four-byte check are cut to leave the raw stream).
std::string OneEntryZip(const std::string& name, const QByteArray& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    const QByteArray zlib = qCompress(data, 9);  // 4-byte size, then the zlib stream
    const QByteArray raw = zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
    std::string out;
    const auto u16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8 & 0xFF);
    };
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto fields = [&] {
        u16(20), u16(0), u16(8), u16(0), u16(0);  // version, flags, deflate, time, date
        u32(crc), u32(static_cast<uint32_t>(raw.size())), u32(static_cast<uint32_t>(data.size()));
        u16(static_cast<uint32_t>(name.size())), u16(0);
    };
    u32(0x04034b50u);
    fields();
    out += name;
    out.append(raw.constData(), static_cast<size_t>(raw.size()));
    const auto directory = static_cast<uint32_t>(out.size());
    u32(0x02014b50u);
    u16(20);
    fields();
    u16(0), u16(0), u16(0), u32(0), u32(0);  // comment, disk, attributes, offset 0
    out += name;
    const auto directorySize = static_cast<uint32_t>(out.size()) - directory;
    u32(0x06054b50u);
    u16(0), u16(0), u16(1), u16(1), u32(directorySize), u32(directory), u16(0);
    return out;
}

// The bytes under a folder (0 when it is not there).
uintmax_t BytesUnder(const std::string& folder) {
    uintmax_t bytes = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) bytes += it->file_size(ec);
    return bytes;
}

TEST(ImportMessageJourney, ASmallPackageThatWouldInflateFarIsRefusedBeforeItIsUnpacked) {
    Journey journey;
    journey.passFirstStart();
    const std::string path = journey.profile().home() + "/Trip.zbk";
    const std::string zip = OneEntryZip("media/filler.bin", QByteArray(60 << 20, '\0'));
    ASSERT_LT(zip.size(), 100u << 10);
    kavel_test::WriteFile(path, zip);
    const std::string cache = journey.profile().cacheFolder();
    const std::string data = journey.profile().dataFolder();
    const uintmax_t before = BytesUnder(cache) + BytesUnder(data);
    journey.menu({"File", "Import", "Kavel files"});
    journey.waitWindow("Import");
    journey.type(path);
    journey.key("Return");
    // Whatever the import writes while it runs is looked at until its box shows.
    uintmax_t most = 0;
    journey.waitControl(
        [&](const kavel_test::Control& c) {
            most = std::max(most, BytesUnder(cache) + BytesUnder(data));
            return c.isWindow() && c.modal && c.is("COneButtonDialog");
        },
        "the import's box");
    const std::string said = journey.answer("OK");
    EXPECT_NE(said.find("Failed to convert to ZBK format"), std::string::npos) << said;
    EXPECT_LT(most, before + (4u << 20));
    EXPECT_EQ(journey.query("SELECT count(*) FROM Files WHERE IsFolder = 0")[0][0], "0");
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
}

}  // namespace
