// The input streams: over a private copy of a byte array, and over a file descriptor.
#include "orvi/FileInputStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "kavel_test/Files.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/ByteArrayInputStream.h"
#include "orvi/Error.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

// Pins the return values, the position after each call and the error code after a failure for both
// input streams. The array tests mostly start from MakeTen, whose bytes equal their index, so a
// byte read tells where it came from; the file tests use real files in a TempDir. Both streams
// want Construct before use, but differ at the edges: the array stream stops Skip at its end and
// reports E_ALREADY_CLOSED after Close, while the file stream skips past its end and reports
// E_FILE_CAN_NOT_OPEN.
constexpr int SET = IInputStream::INPUT_STREAM_SEEK_SET;
constexpr int CUR = IInputStream::INPUT_STREAM_SEEK_CUR;
constexpr int END = IInputStream::INPUT_STREAM_SEEK_END;

// A failed ASSERT_TRUE returns from this helper only; the calling test runs on.
void MakeTen(ByteArrayInputStream& s) {
    uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(s.Construct(data, 10));
    std::memset(data, 0xEE, sizeof data);  // the stream holds its own copy
}

TEST(ByteArrayInputStream, ReadsItsOwnCopyToTheEnd) {
    ByteArrayInputStream s;
    MakeTen(s);
    uint8_t buf[20] = {};
    EXPECT_EQ(s.Read(buf, 0, 20), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], i);
    EXPECT_EQ(s.Read(buf, 20), 0);
    EXPECT_EQ(s.Tell(), 10);
}

TEST(ByteArrayInputStream, ReadAtOffsetAndSkip) {
    ByteArrayInputStream s;
    MakeTen(s);
    uint8_t buf[8] = {};
    // The 2 is an offset into buf, not into the stream: stream bytes 0 to 3 land in buf[2] to
    // buf[5].
    EXPECT_EQ(s.Read(buf, 2, 4), 4);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[5], 3);
    // Four bytes are consumed, so 10 - 4 = 6 are left to skip; at the end, further and negative
    // skips give 0, not -1.
    EXPECT_EQ(s.Skip(100), 6);
    EXPECT_EQ(s.Skip(5), 0);
    EXPECT_EQ(s.Skip(-3), 0);
}

TEST(ByteArrayInputStream, SeekRules) {
    // Each row seeks to start, then by offset from whence. On 10 bytes, -3 from END gives 7, and
    // position 10 is allowed but 11 is not. From 2, -5 would give -3, so the seek fails and the
    // position stays 2. The last row passes a whence the stream refuses.
    struct Case {
        int start, offset, whence;
        bool ok;
        int position;
    } cases[] = {
        {0, -3, END, true, 7},  {0, 1, END, false, 0},  {2, -5, CUR, false, 2},
        {2, 3, CUR, true, 5},   {0, 10, SET, true, 10}, {0, 11, SET, false, 0},
        {0, -1, SET, false, 0}, {0, -10, END, true, 0}, {0, -11, END, false, 0},
        {4, 0, 3, false, 4},
    };
    for (const Case& c : cases) {
        ByteArrayInputStream s;
        MakeTen(s);
        ASSERT_TRUE(s.Seek(c.start, SET));
        // Clears the error so that one left by an earlier row cannot satisfy the check below.
        Error::SetError(0);
        EXPECT_EQ(s.Seek(c.offset, c.whence), c.ok) << c.offset << "/" << c.whence;
        EXPECT_EQ(s.Tell(), c.position);
        if (!c.ok) {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        }
    }
}

// One stream is taken through its life: the same Read(buf, 4) fails with a different code before
// Construct and after Close.
TEST(ByteArrayInputStream, Failures) {
    ByteArrayInputStream s;
    uint8_t buf[4];
    EXPECT_EQ(s.Read(buf, 4), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    MakeTen(s);
    EXPECT_FALSE(s.Construct(buf, 4));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);
    EXPECT_EQ(s.Read(buf, -1, 2), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(s.Read(nullptr, 0, 2), -1);
    EXPECT_EQ(Error::GetError(), Error::E_UNKNOWN);
    s.Close();
    EXPECT_EQ(s.Read(buf, 4), -1);
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_CLOSED);
}

TEST(ByteArrayInputStream, TellKeepsThePositionAfterClose) {
    ByteArrayInputStream s;
    MakeTen(s);
    ASSERT_EQ(s.Skip(4), 4);
    s.Close();
    // Close keeps the position readable but refuses to move it: Skip now gives -1, not the 0 of a
    // stream at its end.
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(s.Skip(1), -1);
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_CLOSED);
    EXPECT_FALSE(s.Seek(0, SET));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_CLOSED);
}

TEST(ByteArrayInputStream, EmptyStream) {
    ByteArrayInputStream s;
    // A null array is accepted with length 0; a read then reports the end, not an error.
    ASSERT_TRUE(s.Construct(nullptr, 0));
    uint8_t buf[4];
    EXPECT_EQ(s.Read(buf, 4), 0);
    EXPECT_TRUE(s.Seek(0, END));
}

TEST(FileInputStream, ReadsSeeksAndSkipsPastTheEnd) {
    TempDir dir;
    WriteFile(dir / "f.bin", "0123456789");
    auto path = Str(dir / "f.bin");
    FileInputStream s;
    ASSERT_TRUE(s.Construct(path.get()));
    uint8_t buf[16] = {};
    EXPECT_EQ(s.Read(buf, 1, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), 4), "0123");
    EXPECT_EQ(s.Tell(), 4);
    // Two back from the end of 10 bytes is 8, so the next read gets two bytes and leaves the
    // position at 10, where Skip(100) starts.
    EXPECT_TRUE(s.Seek(-2, END));
    EXPECT_EQ(s.Read(buf, 16), 2);
    EXPECT_EQ(s.Read(buf, 16), 0);
    EXPECT_EQ(s.Skip(100), 100);  // past the end counts in full
    EXPECT_EQ(s.Tell(), 110);
    EXPECT_FALSE(s.Seek(-1, SET));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(FileInputStream, FailedOpenLeavesItUnconstructed) {
    TempDir dir;
    auto missing = Str(dir / "missing");
    FileInputStream s;
    EXPECT_FALSE(s.Construct(missing.get()));
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
    WriteFile(dir / "there", "x");
    auto there = Str(dir / "there");
    // A failed open leaves the object usable, so this Construct succeeds; after that success
    // another is refused.
    EXPECT_TRUE(s.Construct(there.get()));
    EXPECT_FALSE(s.Construct(there.get()));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT);

    FileInputStream n;
    EXPECT_FALSE(n.Construct(static_cast<const String*>(nullptr)));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    auto empty = Str("");
    EXPECT_FALSE(n.Construct(empty.get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(FileInputStream, CallersDescriptorOutlivesTheStream) {
    TempDir dir;
    WriteFile(dir / "f", "abc");
    int fd = ::open((dir / "f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        // The scope runs the destructor without a Close; the descriptor belongs to the caller and
        // must survive it.
        FileInputStream s;
        ASSERT_TRUE(s.Construct(fd));
        EXPECT_EQ(s.GetFileDescriptor(), fd);
    }
    char c;
    EXPECT_EQ(::read(fd, &c, 1), 1);  // still open
    FileInputStream s;
    ASSERT_TRUE(s.Construct(fd));
    s.Close();
    uint8_t buf[2];
    EXPECT_EQ(s.Read(buf, 2), -1);
    EXPECT_EQ(Error::GetError(), Error::E_FILE_CAN_NOT_OPEN);
}

TEST(FileInputStream, BadBuffersAndCounts) {
    TempDir dir;
    WriteFile(dir / "f", "abcdef");
    auto path = Str(dir / "f");
    FileInputStream s;
    ASSERT_TRUE(s.Construct(path.get()));
    uint8_t buf[4] = {};
    struct Case {
        uint8_t* buffer;
        int offset, length;
        unsigned long error;
    } cases[] = {
        // A null buffer is the system's to refuse: a read failure.
        {nullptr, 0, 4, Error::E_FILE_CAN_NOT_OPEN},
        {nullptr, 2, 4, Error::E_FILE_CAN_NOT_OPEN},
        // Negative counts never reach the system.
        {buf, 0, -1, Error::E_INVALID_ARG},
        {buf, -1, 2, Error::E_INVALID_ARG},
    };
    for (const Case& c : cases) {
        Error::SetError(0);
        EXPECT_EQ(s.Read(c.buffer, c.offset, c.length), -1) << c.offset << "/" << c.length;
        EXPECT_EQ(Error::GetError(), c.error) << c.offset << "/" << c.length;
    }
    // Failed reads must not move the position: the first four bytes are still there to read.
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.Read(buf, 4), 4);
}

TEST(FileInputStream, UnconstructedFailsWithInvalidState) {
    FileInputStream s;
    uint8_t buf[2];
    EXPECT_EQ(s.Read(buf, 2), -1);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_FALSE(s.Seek(0, SET));
    EXPECT_EQ(s.Skip(1), -1);
}

}  // namespace
