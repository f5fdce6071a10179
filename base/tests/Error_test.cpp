#include "orvi/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kavel_test/LogCapture.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace {

using kavel_test::LogCapture;
TEST(Error, NewThreadStartsAtZeroAndThreadsDoNotShare) {
    Orvi::Error::SetError(Orvi::Error::E_INVALID_ARG);
    unsigned long seen = 99, after = 99;
    std::thread t([&] {
        seen = Orvi::Error::GetError();
        Orvi::Error::SetError(Orvi::Error::E_OUT_OF_MEMORY);
        after = Orvi::Error::GetError();
    });
    t.join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(after, Orvi::Error::E_OUT_OF_MEMORY);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_ARG);
}

TEST(Error, ReportFailureLogsLineAndSetsCode) {
    int line = 0;
    {
        LogCapture log;
        constexpr Orvi::FailSite kMutex{"[OrviBase_Mutex]:", 0};
        constexpr Orvi::FailSite kSilent{nullptr, 0};
        EXPECT_EQ(ORVI_FAIL_AS(-1, kMutex, E_ALREADY_INIT), -1);
        line = __LINE__ - 1;
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_ALREADY_INIT);
        EXPECT_FALSE(ORVI_FAIL(kSilent, E_DATA_NOT_FOUND));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_DATA_NOT_FOUND);
    }
    ASSERT_EQ(LogCapture::lines.size(), 1u);
    EXPECT_EQ(LogCapture::lines[0], "[OrviBase_Mutex]:@ Native Error 4 : " + std::to_string(line));
}

TEST(Error, FailureTakesComputedCodesAndMessages) {
    int line = 0;
    {
        LogCapture log;
        constexpr Orvi::FailSite kSite{"[OrviBase_Image]:", 0};
        const uint32_t computed = Orvi::Error::E_UNSUPPORTED_TYPE;
        EXPECT_FALSE(ORVI_FAIL(kSite, computed));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_UNSUPPORTED_TYPE);
        EXPECT_EQ(ORVI_FAIL_AS(nullptr, kSite, E_INVALID_DATA, "bad size %d", 12), nullptr);
        line = __LINE__ - 1;
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_DATA);
    }
    ASSERT_EQ(LogCapture::lines.size(), 3u);
    EXPECT_EQ(LogCapture::lines[1], "[OrviBase_Image]:bad size 12");
    EXPECT_EQ(LogCapture::lines[2], "[OrviBase_Image]:@ Native Error 6 : " + std::to_string(line));
}

TEST(Error, MessageFormWritesItsLineAloneAndSetsCode) {
    const std::string longReason(2000, 'x');  // a long path in a database error, say
    {
        LogCapture log(0);
        constexpr Orvi::FailSite kSite{"[CORE] ", 0};
        errno = ENOSPC;
        EXPECT_FALSE(ORVI_FAIL_MESSAGE(kSite, E_INVALID_DATA, "DbManager::%s() - FAIL %s", "get",
                                       longReason.c_str()));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_DATA);
        EXPECT_FALSE(ORVI_FAIL_MESSAGE(Orvi::kSilentFail, E_OUT_OF_MEMORY, "not written"));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_OUT_OF_MEMORY);
        constexpr Orvi::FailSite kQuiet{"[QUIET] ", 1};  // above the verbosity in use
        EXPECT_FALSE(ORVI_FAIL_MESSAGE(kQuiet, E_DATA_NOT_FOUND, "not written either"));
        EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_DATA_NOT_FOUND);
    }
    ASSERT_EQ(LogCapture::lines.size(), 1u);
    EXPECT_EQ(LogCapture::lines[0], "[CORE] DbManager::get() - FAIL " + longReason);
}

TEST(Error, KeeperRestoresTheLastErrorOnLeavingItsScope) {
    Orvi::Error::SetError(Orvi::Error::E_INVALID_PASSWORD);
    {
        Orvi::LastErrorKeeper keep;
        Orvi::Error::SetError(Orvi::Error::E_FILE_NOT_FOUND);  // a failing clean-up step
    }
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_PASSWORD);
}

TEST(Log, VerbosityGatesLines) {
    {
        LogCapture log;
        ORVI_LOG(0, "[T]:", "value %d", 7);
        ORVI_LOG(5, "[T]:", "hidden at the default verbosity");
    }
    ASSERT_EQ(LogCapture::lines.size(), 1u);
    EXPECT_EQ(LogCapture::lines[0], "[T]:value 7");
}

TEST(ByteReader, ReadsLittleEndianAndFailsPastTheEnd) {
    const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
    Orvi::ByteReader r(bytes, sizeof bytes);
    uint8_t a;
    uint16_t b;
    uint32_t c;
    ASSERT_TRUE(r.u8(a) && r.u16(b) && r.u32(c));
    EXPECT_EQ(a, 0x01);
    EXPECT_EQ(b, 0x1234);
    EXPECT_EQ(c, 0x12345678u);
    EXPECT_EQ(r.remaining(), 1u);
    uint16_t d = 0xBEEF;
    EXPECT_FALSE(r.u16(d));
    EXPECT_EQ(d, 0xBEEF);  // nothing read on failure
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.u8(a));  // failure is sticky
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ReadsBigEndianAsWrittenAndFailsPastTheEnd) {
    std::vector<uint8_t> bytes;
    Orvi::ByteWriter w(bytes);
    w.u32be(0x89504E47u);
    w.u16be(0x0D0A);
    ASSERT_EQ(bytes, (std::vector<uint8_t>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}));
    Orvi::ByteReader r(bytes.data(), bytes.size());
    uint32_t sig = 0;
    uint16_t tail = 0;
    ASSERT_TRUE(r.u32be(sig) && r.u16be(tail));
    EXPECT_EQ(sig, 0x89504E47u);
    EXPECT_EQ(tail, 0x0D0A);
    uint64_t more = 7;
    EXPECT_FALSE(r.u64be(more));
    EXPECT_EQ(more, 7u);
}

TEST(ByteReader, HugeSkipDoesNotWrap) {
    const uint8_t bytes[4] = {};
    Orvi::ByteReader r(bytes, sizeof bytes);
    ASSERT_TRUE(r.skip(2));
    EXPECT_FALSE(r.skip(SIZE_MAX));
    EXPECT_FALSE(r.ok());
}

TEST(ByteWriter, RoundTripsThroughReader) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter w(out);
    w.u32(0xDEADBEEF);
    w.i64(-5);
    w.f64(2.5);
    Orvi::ByteReader r(out.data(), out.size());
    uint32_t a;
    int64_t b;
    double c;
    ASSERT_TRUE(r.u32(a) && r.i64(b) && r.f64(c));
    EXPECT_EQ(a, 0xDEADBEEFu);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(c, 2.5);
    EXPECT_TRUE(r.atEnd());
}

// A flag field is its byte count, then that many bytes of the flags, lowest first.
TEST(ByteWriter, FlagFieldsCarryTheirByteCount) {
    std::vector<uint8_t> out;
    Orvi::ByteWriter w(out);
    w.flags(0x00030201, 3);
    w.flags(0xAB, 1);
    w.flags(0xFFFF, 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 0x01, 0x02, 0x03, 1, 0xAB, 0}));
}

// The writer into a fixed span writes little-endian fields as the vector writer does, and a field
// that does not fit is not written and fails the writer for good.
TEST(ByteSpanWriter, WritesInPlaceAndFailsPastTheEnd) {
    uint8_t buffer[7] = {0, 0, 0, 0, 0, 0, 0xEE};
    Orvi::ByteSpanWriter w(buffer, 6);
    EXPECT_TRUE(w.u32(0x04030201));
    EXPECT_TRUE(w.u8(5));
    EXPECT_FALSE(w.u16(0xBBAA));
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.u8(9));  // a failed writer writes nothing more, even what would fit
    EXPECT_EQ(w.offset(), 5u);
    const uint8_t expected[7] = {1, 2, 3, 4, 5, 0, 0xEE};
    EXPECT_EQ(0, std::memcmp(buffer, expected, sizeof buffer));

    std::vector<uint8_t> same;
    Orvi::ByteWriter v(same);
    v.u32(0x04030201);
    v.u8(5);
    EXPECT_EQ(0, std::memcmp(buffer, same.data(), same.size()));
    EXPECT_FALSE(Orvi::ByteSpanWriter(nullptr, 4).u8(1));
}

}  // namespace
