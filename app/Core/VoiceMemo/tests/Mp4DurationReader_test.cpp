/*
 * Checks that Mp4DurationReader finds the play time of an MPEG-4 file in milliseconds and answers
 * 0 when it cannot. Most tests build small files in memory from boxes and read them with
 * fromBytes, which can also report how many box headers were visited. Later tests go through real
 * files, by path and by descriptor, and the last reads a file written by GStreamer, so that the
 * reader is not only tried on boxes built by the test helpers.
 */
#include "Mp4DurationReader/Mp4DurationReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "GstTone.h"
#include "VoiceMemoControl/VoiceMemoControl.h"
#include "kavel_test/Files.h"
#include "kavel_test/Mp4Boxes.h"
#include "kavel_test/TempDir.h"

namespace {

namespace mp4 = kavel_test::mp4;
using mp4::Box;
using mp4::Bytes;
using mp4::Cat;

uint32_t ReadBytes(const Bytes& bytes, Mp4DurationReader::ReadStats* stats = nullptr) {
    return Mp4DurationReader::fromBytes(bytes.data(), bytes.size(), stats);
}

// A "free" box with n zero bytes of content; with n = 0 it is a header alone, the cheapest box for
// the walk to step over.
Bytes Free(size_t n) {
    return Box("free", Bytes(n, 0));
}

// n empty "free" boxes.
Bytes Frees(int n) {
    Bytes out;
    const Bytes one = Free(0);
    for (int i = 0; i < n; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
}

// A movie whose children are given as they are.
Bytes MovieOf(std::initializer_list<Bytes> children) {
    // Adds nothing of its own, so a case can leave out the movie header or put it after the track.
    return Box("moov", Cat(children));
}

// Expected values are the track's duration divided by the movie's time scale, in milliseconds:
// 4851000 / 44100 is 110 s, so 110000, and 3636 / 1800 is 2.02 s, so 2020. A duration too large
// for 32 bits gives the largest value, while one with all bits set means unknown and gives 0.
TEST(Mp4DurationReaderTest, LayoutsAndValues) {
    const uint32_t kMost = std::numeric_limits<uint32_t>::max();
    struct Case {
        const char* what;
        Bytes file;
        uint32_t ms;
    };
    const Case cases[] = {
        {"ftyp mdat moov at 1000", mp4::AudioFile(1000, 110000), 110000},
        {"at 44,100", mp4::AudioFile(44100, 4851000), 110000},
        {"the muxer's layout: free before mdat, scale 1800",
         Cat({mp4::FileType(), Free(0), mp4::MediaData(100), mp4::Movie(1800, 3636)}), 2020},
        {"moov before mdat", Cat({mp4::FileType(), mp4::Movie(1000, 110000), mp4::MediaData(9)}),
         110000},
        {"moov right after ftyp, nothing after", Cat({mp4::FileType(), mp4::Movie(1000, 5000)}),
         5000},
        {"version 1 headers",
         Cat({mp4::FileType(), mp4::MediaData(4), mp4::Movie(1000, 110000, 1)}), 110000},
        {"version 1 duration past 32 bits saturates",
         Cat({mp4::FileType(), mp4::Movie(1000, uint64_t(1) << 40, 1)}), kMost},
        {"version 2 reads as version 1",
         Cat({mp4::FileType(), MovieOf({mp4::MovieHeader(1000, 1), mp4::Track(7000, 2)})}), 7000},
        {"second track ignored",
         Cat({mp4::FileType(),
              MovieOf({mp4::MovieHeader(1000), mp4::Track(110000), mp4::Track(5000)})}),
         110000},
        {"track before the movie header",
         Cat({mp4::FileType(), MovieOf({mp4::Track(9000), mp4::MovieHeader(1000)})}), 9000},
        {"a large-size mdat",
         Cat({mp4::FileType(), Box("mdat", Bytes(20, 1), true), mp4::Movie(1000, 3000)}), 3000},
        {"a large-size moov",
         Cat({mp4::FileType(), Box("moov", Cat({mp4::MovieHeader(1000), mp4::Track(3000)}), true)}),
         3000},
        {"unknown duration, version 0", Cat({mp4::FileType(), mp4::Movie(1000, 0xFFFFFFFFu)}), 0},
        {"unknown duration, version 1",
         Cat({mp4::FileType(), mp4::Movie(1000, std::numeric_limits<uint64_t>::max(), 1)}), 0},
        {"first box not ftyp", Cat({mp4::MediaData(4), mp4::FileType(), mp4::Movie(1000, 1000)}),
         0},
        {"no moov", Cat({mp4::FileType(), mp4::MediaData(40)}), 0},
        {"no movie header", Cat({mp4::FileType(), MovieOf({mp4::Track(9000)})}), 0},
        {"time scale 0", Cat({mp4::FileType(), mp4::Movie(0, 9000)}), 0},
        {"first box of trak not tkhd",
         Cat({mp4::FileType(), MovieOf({mp4::MovieHeader(1000),
                                        Box("trak", Cat({Free(4), mp4::TrackHeader(5000)}))})}),
         0},
        {"tkhd cut short",
         Cat({mp4::FileType(),
              MovieOf({mp4::MovieHeader(1000), Box("trak", Box("tkhd", Bytes(20, 0)))})}),
         0},
        {"empty", Bytes{}, 0},
        {"not MPEG-4", Bytes(200, 'x'), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadBytes(c.file), c.ms) << c.what;
    // Ties the reader to the text made from its result: 110000 ms is 110 s, shown as one minute
    // and fifty seconds.
    EXPECT_EQ(ControlCore::VoiceMemoControl::durationText(ReadBytes(cases[0].file)), "01:50");
}

// Sizes that do not fit: 0, below the header, a large size below its header, past the parent.
TEST(Mp4DurationReaderTest, BadSizesEndTheWalk) {
    // Overwrites only the size field, the first four bytes, highest byte first; 500 becomes 00 00
    // 01 F4. The content keeps its real length, so the size and the bytes disagree. The box is a
    // copy, so the caller's one can be used again.
    auto withSize = [](Bytes box, uint32_t size) {
        box[0] = uint8_t(size >> 24);
        box[1] = uint8_t(size >> 16);
        box[2] = uint8_t(size >> 8);
        box[3] = uint8_t(size);
        return box;
    };
    const Bytes movie = mp4::Movie(1000, 4000);
    // All three are below the 8-byte header. A good movie follows each bad box, so a reader that
    // skipped ahead or searched for "moov" would give 4000 and fail.
    for (const uint32_t size : {0u, 4u, 7u}) {
        EXPECT_EQ(ReadBytes(Cat({mp4::FileType(), withSize(mp4::MediaData(8), size), movie})), 0u)
            << size;
        EXPECT_EQ(ReadBytes(Cat({withSize(mp4::FileType(), size), movie})), 0u) << size;
    }
    Bytes large = Box("mdat", Bytes(8, 0), true);
    // The 64-bit size fills bytes 8 to 15, highest first, so byte 15 is its lowest. The real size
    // is 16 + 8 = 24; the other bytes are already 0, and this one change makes it 15.
    large[15] = 15;  // a 64-bit size below its 16-byte header
    EXPECT_EQ(ReadBytes(Cat({mp4::FileType(), large, movie})), 0u);
    // A movie child running past the movie, and a movie running past the file.
    Bytes movieHeader = mp4::MovieHeader(1000);
    // The header claims 500 bytes too many, which runs past the movie. The 1000 bytes of media
    // data after it keep the claimed end inside the file, so only a check against the parent box
    // can catch it.
    Bytes grown = withSize(movieHeader, uint32_t(movieHeader.size() + 500));
    EXPECT_EQ(
        ReadBytes(Cat({mp4::FileType(), MovieOf({grown, mp4::Track(4000)}), mp4::MediaData(1000)})),
        0u);
    EXPECT_EQ(ReadBytes(Cat({mp4::FileType(), withSize(movie, uint32_t(movie.size() + 1))})), 0u);
}

TEST(Mp4DurationReaderTest, NoMoreThanTheBoxHeaderLimit) {
    // The same stats object serves all three reads. The second exact match with the limit holds
    // only if each read sets the count afresh instead of adding to it.
    Mp4DurationReader::ReadStats stats;
    const Bytes manyTop = Cat({mp4::FileType(), Frees(20000), mp4::Movie(1000, 4000)});
    EXPECT_EQ(ReadBytes(manyTop, &stats), 0u);
    EXPECT_EQ(stats.boxHeaders, Mp4DurationReader::kMaxBoxHeaders);

    // The same flood inside the movie, between its header and its track: child boxes must count
    // towards the limit as top-level ones do.
    const Bytes children = Frees(20000);
    EXPECT_EQ(ReadBytes(Cat({mp4::FileType(),
                             Box("moov", Cat({mp4::MovieHeader(1000), children, mp4::Track(1)}))}),
                        &stats),
              0u);
    EXPECT_EQ(stats.boxHeaders, Mp4DurationReader::kMaxBoxHeaders);

    // Within the limit the walk gets through.
    const Bytes some = Frees(9000);
    EXPECT_EQ(ReadBytes(Cat({mp4::FileType(), some, mp4::Movie(1000, 4000)}), &stats), 4000u);
    EXPECT_LE(stats.boxHeaders, Mp4DurationReader::kMaxBoxHeaders);
}

// Every prefix of a file gives 0 or the whole file's value; the value needs the track header.
TEST(Mp4DurationReaderTest, TruncatedAtEveryOffset) {
    for (const Bytes& file :
         {Cat({mp4::FileType(), Free(0), mp4::MediaData(40), mp4::Movie(1800, 3636)}),
          Cat({mp4::FileType(), mp4::Movie(1000, 110000, 1), mp4::MediaData(10)})}) {
        const uint32_t whole = ReadBytes(file);
        // If the whole file read as 0, every prefix giving 0 would pass the loop below and prove
        // nothing.
        ASSERT_NE(whole, 0u);
        for (size_t n = 0; n < file.size(); ++n) {
            const uint32_t got = Mp4DurationReader::fromBytes(file.data(), n);
            // In the second layout the movie comes before the media data, so prefixes cut inside
            // the media data can already give the full value. A number in between, from a
            // half-read field, is never accepted.
            EXPECT_TRUE(got == 0 || got == whole) << n;
        }
    }
}

TEST(Mp4DurationReaderTest, FilesByPathAndDescriptor) {
    kavel_test::TempDir dir;
    const std::string file = dir / "a.m4a";
    kavel_test::WriteBytes(file, mp4::AudioFile(1000, 65000, 4096));
    EXPECT_EQ(Mp4DurationReader::fromPath(file), 65000u);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An offset other than 0 shows two things at once: the reader finds the start of the file by
    // itself, and it does not move the caller's position.
    ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
    EXPECT_EQ(Mp4DurationReader::fromDescriptor(fd), 65000u);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 100) << "the descriptor's offset is left alone";
    ::close(fd);

    EXPECT_EQ(Mp4DurationReader::fromPath(dir / "missing.m4a"), 0u);
    EXPECT_EQ(Mp4DurationReader::fromPath(""), 0u);
    // A directory exists and can be opened for reading, but has no bytes to read, so it takes a
    // different path from the missing file.
    EXPECT_EQ(Mp4DurationReader::fromPath(dir.path()), 0u);
    EXPECT_EQ(Mp4DurationReader::fromDescriptor(-1), 0u);
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a reader
    // that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "fifo.m4a").c_str(), 0600), 0);
    EXPECT_EQ(Mp4DurationReader::fromPath(dir / "fifo.m4a"), 0u) << "and it did not block";
}

// A file made by GStreamer's own muxer from a 2 s tone.
TEST(Mp4DurationReaderTest, AFileMadeByGStreamer) {
    kavel_test::TempDir dir;
    const std::string file = dir / "tone.m4a";
    // Needs the GStreamer command-line tool; stopping here keeps a missing encoder from looking
    // like a wrong duration.
    ASSERT_TRUE(voice_test::MakeTone(file))
        << "gst-launch-1.0 with the AAC encoder and the MP4 muxer is needed";
    const uint32_t ms = Mp4DurationReader::fromPath(file);
    // The margin of 50 ms allows for small differences in how the encoder pads the tone.
    EXPECT_NEAR(double(ms), 2020.0, 50.0);
}

}  // namespace
