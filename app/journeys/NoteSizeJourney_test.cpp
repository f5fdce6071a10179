// A new note as the real program writes it: small, its cover picture a compressed PNG that an
// independent reader decodes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "kavel_test/Journey.h"
#include "kavel_test/Shell.h"

// A namespace of its own: the journeys are compiled together.
namespace note_size_journey {

using kavel_test::Control;
using kavel_test::Journey;

// Python's zipfile and zlib read the note's cover entry: its name, its stored size, and the
// picture's width, height, colour type and whether its rows inflate to their full size.
constexpr const char* kReadCover = R"(
import struct, sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
names = [n for n in z.namelist() if n.lower().endswith('cover.png')]
data = z.read(names[0])
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at, idat, ihdr = 8, b'', None
while at < len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    at += 12 + length
w, h, depth, colour = ihdr[0], ihdr[1], ihdr[2], ihdr[3]
channels = {6: 4, 2: 3, 0: 1, 4: 2}[colour]
rows = zlib.decompress(idat)
print(names[0], len(data), w, h, len(rows) == h * (1 + w * channels * depth // 8))
)";

TEST(NoteSizeJourney, ANewNoteIsSmallAndItsCoverACompressedPng) {
    Journey journey;
    journey.passFirstStart();
    const Control canvas = journey.newNote();
    journey.drag(canvas.rect.at(0.4, 0.3), canvas.rect.at(0.6, 0.3));
    journey.saveNote();
    EXPECT_EQ(journey.exitProgram(), 0) << journey.output();
    std::vector<std::filesystem::path> notes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journey.libraryFolder(), ec))
        if (entry.path().extension() == ".kvx") notes.push_back(entry.path());
    ASSERT_EQ(notes.size(), 1u);
    // A page with one stroke: the note is tens of kilobytes, not the megabyte and a half an
    // uncompressed 450 x 800 cover makes it.
    const auto size = std::filesystem::file_size(notes[0], ec);
    EXPECT_LT(size, 200u * 1024u) << notes[0];
    const std::string script = journey.profile().home() + "/read_cover.py";
    std::ofstream(script) << kReadCover;
    const std::string read = kavel_test::ShellOutput("python3 " + kavel_test::Q(script) + " " +
                                                     kavel_test::Q(notes[0].string()) + " 2>&1");
    std::string name;
    size_t stored = 0;
    int width = 0, height = 0;
    std::string whole;
    std::istringstream fields(read);
    fields >> name >> stored >> width >> height >> whole;
    EXPECT_EQ(width, 450) << read;
    EXPECT_EQ(height, 800) << read;
    EXPECT_EQ(whole, "True") << read;
    EXPECT_GT(stored, 0u) << read;
    EXPECT_LT(stored, 450u * 800u * 4u / 8u) << "the cover is stored uncompressed: " << read;
}

}  // namespace note_size_journey
