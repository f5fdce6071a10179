// The output streams: into a growing byte array, and into a file descriptor.
#include "orvi/FileOutputStream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteArrayOutputStream.h"
#include "orvi/Error.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

// Pins how the output streams place bytes, move and fail. A write lands at the current position
// and lengthens the data only where it passes the old end; Seek moves that position, and the
// contents read back show the result. Both streams refuse writes before Construct and after Close,
// though a closed array stream reports E_ALREADY_CLOSED and a closed file stream
// E_FILE_CAN_NOT_OPEN. Tests that inspect a written file let the stream's scope end first.
constexpr int OUT_SET = IOutputStream::OUTPUT_STREAM_SEEK_SET;
constexpr int OUT_CUR = IOutputStream::OUTPUT_STREAM_SEEK_CUR;
constexpr int OUT_END = IOutputStream::OUTPUT_STREAM_SEEK_END;

// GetByteArray fills memory the caller has sized, and refuses null or a closed stream. Call this
// before Close and on a stream that holds bytes, as an empty vector's data() may be null.
std::vector<uint8_t> Bytes(const ByteArrayOutputStream& s) {
    std::vector<uint8_t> out(size_t(s.GetByteArraySize()));
    EXPECT_TRUE(s.GetByteArray(out.data()));
    return out;
}

TEST(ByteArrayOutputStream, GrowsByDoubling) {
    // Capacity doubles until the data fits. With an initial 0 it counts from 1024, so 5000 bytes
    // pass 2048 and 4096 and end at 8192; from 16, 17 bytes need 32. One byte fits in 3, which
    // stays.
    struct Case {
        int initial, write, capacity;
    } cases[] = {{0, 10, 1024}, {0, 1025, 2048}, {0, 5000, 8192}, {16, 17, 32}, {3, 1, 3}};
    for (const Case& c : cases) {
        ByteArrayOutputStream s;
        ASSERT_TRUE(s.Construct(c.initial));
        std::vector<uint8_t> data(size_t(c.write), 7);
        EXPECT_EQ(s.Write(data.data(), c.write), c.write);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.initial << " + " << c.write;
        EXPECT_EQ(Bytes(s), data);
    }
}

TEST(ByteArrayOutputStream, OverwriteInsideKeepsTheLength) {
    ByteArrayOutputStream s;
    ASSERT_TRUE(s.Construct(0));
    uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t two[2] = {0xAA, 0xBB};
    ASSERT_EQ(s.Write(ten, 10), 10);
    ASSERT_TRUE(s.Seek(4, OUT_SET));
    ASSERT_EQ(s.Write(two, 2), 2);
    // Bytes 4 and 5 are replaced and the position ends at 6; the write never passes the old end,
    // so the length stays 10.
    EXPECT_EQ(s.GetByteArraySize(), 10);
    EXPECT_EQ(s.Tell(), 6);
    auto b = Bytes(s);
    EXPECT_EQ(b[4], 0xAA);
    EXPECT_EQ(b[5], 0xBB);
    EXPECT_EQ(b[6], 6);
}

TEST(ByteArrayOutputStream, BytesSkippedBySeekAreZero) {
    ByteArrayOutputStream s;
    ASSERT_TRUE(s.Construct(8));
    // Dirty the buffer, then shrink the logical length by a fresh stream that reuses nothing:
    // a seek far past the end followed by a write must leave zeros in the gap.
    uint8_t x = 0x5A;
    // The stream starts with room for 8, so most of this gap lies in memory gained by growing,
    // which must read as zero too. The length becomes 3000 + 1.
    ASSERT_TRUE(s.Seek(3000, OUT_SET));
    ASSERT_EQ(s.Write(&x, 0, 1), 1);
    auto b = Bytes(s);
    ASSERT_EQ(b.size(), 3001u);
    for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[3000], 0x5A);
}

TEST(ByteArrayOutputStream, SeekRules) {
    ByteArrayOutputStream s;
    ASSERT_TRUE(s.Construct(0));
    uint8_t ten[10] = {};
    ASSERT_EQ(s.Write(ten, 10), 10);
    EXPECT_TRUE(s.Seek(-4, OUT_END));
    EXPECT_EQ(s.Tell(), 6);
    EXPECT_TRUE(s.Seek(-6, OUT_CUR));
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_FALSE(s.Seek(-1, OUT_CUR));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(s.Seek(-1, OUT_SET));
    EXPECT_FALSE(s.Seek(-11, OUT_END));
    EXPECT_FALSE(s.Seek(0, 7));
    // Unlike the array input stream, this one may stand past its end, since a later write fills
    // the gap with zeros.
    EXPECT_TRUE(s.Seek(100000, OUT_SET));
}

TEST(ByteArrayOutputStream, Failures) {
    ByteArrayOutputStream s;
    uint8_t b[4] = {};
    EXPECT_EQ(s.Write(b, 4), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    ASSERT_TRUE(s.Construct(0));
    EXPECT_FALSE(s.Construct(0));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(s.Write(b, -1, 2), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_FALSE(s.GetByteArray(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    s.Close();
    EXPECT_EQ(s.Write(b, 4), -1);
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_CLOSED);
}

TEST(ByteArrayOutputStream, PositionAndLengthOutliveClose) {
    ByteArrayOutputStream s;
    ASSERT_TRUE(s.Construct(0));
    uint8_t ten[10] = {};
    ASSERT_EQ(s.Write(ten, 10), 10);
    ASSERT_TRUE(s.Seek(3, OUT_SET));
    s.Close();
    // Position and length still answer after Close; only the contents are refused.
    EXPECT_EQ(s.Tell(), 3);
    EXPECT_EQ(s.GetByteArraySize(), 10);
    uint8_t out[10];
    EXPECT_FALSE(s.GetByteArray(out));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_CLOSED);
}

TEST(FileOutputStream, TruncatesOrKeepsTheTail) {
    TempDir dir;
    const std::string path = dir / "f";
    auto p = Str(path);
    uint8_t ten[10];
    std::memset(ten, 'x', 10);

    WriteFile(path, std::string(100, 'a'));
    {
        FileOutputStream s;
        // With false the old contents stay: 10 bytes replace the start of 100 and 90 remain.
        ASSERT_TRUE(s.Construct(p.get(), false));
        EXPECT_EQ(s.Write(ten, 10), 10);
    }
    EXPECT_EQ(ReadFile(path), std::string(10, 'x') + std::string(90, 'a'));

    {
        FileOutputStream s;
        // Without the second argument the file is emptied first, so only the three bytes written
        // below are left.
        ASSERT_TRUE(s.Construct(p.get()));
        // The 2 is an offset into ten, not into the file, so Tell gives 3.
        EXPECT_EQ(s.Write(ten, 2, 3), 3);
        EXPECT_EQ(s.Tell(), 3);
        EXPECT_TRUE(s.Seek(0, OUT_SET));
        EXPECT_TRUE(s.Flush());
    }
    EXPECT_EQ(ReadFile(path), "xxx");
}

TEST(FileOutputStream, NewFilesAreNotExecutable) {
    TempDir dir;
    auto p = Str(dir / "new");
    // With a umask of 0 the file shows the mode it was created with; under 022, 0666 would read
    // 0644.
    const mode_t old = ::umask(0);
    {
        FileOutputStream s;
        // EXPECT, not ASSERT: an early return would skip restoring the umask, which the whole
        // process shares.
        EXPECT_TRUE(s.Construct(p.get()));
    }
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST(FileOutputStream, Failures) {
    TempDir dir;
    FileOutputStream s;
    uint8_t b[1] = {};
    EXPECT_EQ(s.Write(b, 1), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(s.Construct(static_cast<const String*>(nullptr)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    auto bad = Str(dir / "no/such/folder/f");
    EXPECT_FALSE(s.Construct(bad.get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    auto good = Str(dir / "f");
    // The two failed Constructs above leave the stream free to be constructed here.
    ASSERT_TRUE(s.Construct(good.get()));
    // A null buffer is the system's to refuse (a write failure); negative counts never reach it.
    EXPECT_EQ(s.Write(nullptr, 0, 4), -1);
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    EXPECT_EQ(s.Write(b, 0, -1), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // Neither refused write moved the position.
    EXPECT_EQ(s.Tell(), 0);
    s.Close();
    EXPECT_EQ(s.Write(b, 1), -1);
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

}  // namespace
