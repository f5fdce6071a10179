/*
 * Checks the bit writer and bit reader against fixed bit patterns, at the end of their buffers,
 * and against each other in random round trips. A writer is set up with bw_init, fed, flushed and
 * then asked for its byte count; a reader is set up with br_init on finished bytes. Each test
 * creates its own buffers and states, so the tests don't depend on one another. Random tests use
 * fixed seeds.
 */
#include "BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tovric {
namespace {

// Writes the bits of a writer's output as a '0'/'1' string (n bits).
std::string bit_string(const uint8_t* data, int nbits) {
    std::string s;
    // Takes the most significant bit of each byte first, so 0xA0 with nbits = 3 gives "101". The
    // data must hold at least nbits bits.
    for (int i = 0; i < nbits; ++i) s += ((data[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return s;
}

// An unsigned code is v + 1 in binary, preceded by one zero for each bit after its leading one: 6
// becomes 7 = 111, hence 00111. Signed values are first mapped to unsigned ones, v > 0 to 2v - 1
// and the rest to -2v, so 2 is coded as 3 and -2 as 4. The largest accepted value, 65534, takes 15
// zeros and 16 ones.
TEST(BitWriter, ExpGolombCodes) {
    struct Case {
        bool is_signed;
        int32_t v;
        const char* bits;
    } cases[] = {
        {false, 0, "1"},     {false, 1, "010"},   {false, 2, "011"},
        {false, 3, "00100"}, {false, 6, "00111"}, {false, 7, "0001000"},
        {true, 0, "1"},      {true, 1, "010"},    {true, -1, "011"},
        {true, 2, "00100"},  {true, -2, "00101"}, {false, 65534, "0000000000000001111111111111111"},
    };
    for (const Case& c : cases) {
        uint8_t buf[16] = {};
        BitWriter w;
        bw_init(&w, buf, sizeof buf, nullptr);
        ASSERT_EQ(c.is_signed ? bw_put_se(&w, c.v) : bw_put_ue(&w, static_cast<uint32_t>(c.v)), 0);
        // The codes are shorter than a 32-bit word, so they have to be flushed before the buffer
        // is compared.
        ASSERT_EQ(bw_flush(&w), 0);
        const int n = static_cast<int>(std::strlen(c.bits));
        EXPECT_EQ(bit_string(buf, n), c.bits) << c.v;
        // A flush counts the last partial byte as whole: the 31-bit code takes 4 bytes, a 3-bit
        // one takes 1.
        EXPECT_EQ(bw_bytes_written(&w), (n + 7) / 8);
    }
    uint8_t buf[16];
    BitWriter w;
    bw_init(&w, buf, sizeof buf, nullptr);
    // 65536 has 17 binary digits and needs 16 zeros ahead of them, more than one 32-bit put can
    // carry.
    EXPECT_EQ(bw_put_ue(&w, 65535), -1);  // would need 33 bits
}

TEST(BitWriter, FullWordAndFlush) {
    uint8_t buf[16] = {};
    BitWriter w;
    bw_init(&w, buf, sizeof buf, nullptr);
    // A full 32 bits must reach the buffer without a flush, highest byte first, and leave the
    // cache empty.
    ASSERT_EQ(bw_put_bits(&w, 0xDEADBEEF, 32), 0);
    EXPECT_EQ(w.free_bits, 32);
    EXPECT_EQ(bw_bytes_written(&w), 4);
    EXPECT_EQ(buf[0], 0xDE);
    EXPECT_EQ(buf[3], 0xEF);

    ASSERT_EQ(bw_flush(&w), 0);  // nothing pending
    EXPECT_EQ(bw_bytes_written(&w), 4);
    ASSERT_EQ(bw_put_bits(&w, 0x7, 3), 0);
    ASSERT_EQ(bw_flush(&w), 0);
    EXPECT_EQ(bw_bytes_written(&w), 5);
    // The three pending ones are left-aligned in their byte and padded with zeros: 1110 0000.
    EXPECT_EQ(buf[4], 0xE0);
    EXPECT_EQ(w.free_bits, 32);
}

// Pins the capacity limit: a buffer of 4 bytes refuses a full 32-bit word, while the 5-byte buffer
// of the next test accepts one. A refused put must leave the byte count at 0.
TEST(BitWriter, SmallBufferRefusesFirstWord) {
    auto buf = std::make_unique<uint8_t[]>(4);
    BitWriter w;
    bw_init(&w, buf.get(), 4, nullptr);
    EXPECT_EQ(bw_put_bits(&w, 0x12345678, 32), -1);
    EXPECT_EQ(bw_bytes_written(&w), 0);
    // Bit by bit: the 32nd bit fills the cache and is refused too; so is every later bit.
    bw_init(&w, buf.get(), 4, nullptr);
    // These 31 bits succeed because they only sit in the cache; no byte has to be stored yet.
    for (int i = 0; i < 31; ++i) ASSERT_EQ(bw_put_bit(&w, 1), 0);
    EXPECT_EQ(bw_put_bit(&w, 1), -1);
    EXPECT_EQ(bw_put_bit(&w, 1), -1);
    EXPECT_EQ(bw_put_bits(&w, 1, 5), -1);
    EXPECT_EQ(bw_bytes_written(&w), 0);
}

TEST(BitWriter, EmitNeverWritesPastTheBuffer) {
    // 5 bytes: one full word fits, after which 31 pending bits no longer do.
    std::vector<uint8_t> storage(5 + 8, 0xCC);
    BitWriter w;
    // The writer is told of 5 bytes, while the 8 bytes of 0xCC behind them act as a guard that
    // shows any write past the limit.
    bw_init(&w, storage.data(), 5, nullptr);
    ASSERT_EQ(bw_put_bits(&w, 0xFFFFFFFF, 32), 0);
    ASSERT_EQ(bw_put_bits(&w, 0x7FFFFFFF, 31), 0);
    // One byte is left, but 31 pending bits need four. Both calls must fail and keep the count at
    // the 4 bytes already stored.
    EXPECT_EQ(bw_emit(&w), -1);
    EXPECT_EQ(bw_flush(&w), -1);
    for (size_t i = 5; i < storage.size(); ++i) EXPECT_EQ(storage[i], 0xCC) << i;
    EXPECT_EQ(bw_bytes_written(&w), 4);
}

// The inline writer gives the same bytes and results as the plain one, on random widths and
// values (with bits above the width, which both drop), up to a buffer that runs out.
TEST(BitWriter, InlineFormWritesWhatThePlainFormWrites) {
    std::mt19937 rng(21);
    // The small sizes run out within a few puts. Even 4096 bytes hold only 32768 bits, against
    // about 49500 for 3000 puts averaging 16.5 bits, so the failing path is expected there as
    // well.
    for (int size : {5, 7, 64, 4096}) {
        std::vector<uint8_t> a(size, 0), b(size, 0);
        BitWriter wa{}, wb{};
        bw_init(&wa, a.data(), size, nullptr);
        bw_init(&wb, b.data(), size, nullptr);
        for (int i = 0; i < 3000; ++i) {
            const int n = 1 + static_cast<int>(rng() % 32);
            const uint32_t v = static_cast<uint32_t>(rng());
            const int ra = bw_put_bits(&wa, v, n), rb = bw_put_bits_inline(&wb, v, n);
            ASSERT_EQ(ra, rb) << size << " " << i;
            // Comparing the cached state after each put, not just the final bytes, shows a
            // difference at the step where it arises.
            ASSERT_EQ(wa.free_bits, wb.free_bits) << size << " " << i;
            ASSERT_EQ(wa.bits, wb.bits) << size << " " << i;
            if (ra != 0) break;
        }
        EXPECT_EQ(bw_flush(&wa), bw_flush(&wb));
        EXPECT_EQ(bw_bytes_written(&wa), bw_bytes_written(&wb));
        EXPECT_EQ(a, b) << size;
    }
    BitWriter w{};
    uint8_t buf[16] = {};
    bw_init(&w, buf, sizeof(buf), nullptr);
    // Widths outside 1..32 must be refused; 0 and 33 are the nearest on either side.
    EXPECT_NE(bw_put_bits_inline(&w, 1, 0), 0);
    EXPECT_NE(bw_put_bits_inline(&w, 1, 33), 0);
}

TEST(BitReader, ReadsAcrossWordBoundaries) {
    const uint8_t data[8] = {0xA5, 0x3C, 0x0F, 0xF0, 0x96, 0x69, 0x12, 0x34};
    BitReader a, b;
    br_init(&a, data, 8, nullptr);
    br_init(&b, data, 8, nullptr);
    // Leaves 4 bits of the first 32-bit word, so the 12-bit read must join them with 8 bits from
    // the next. The second reader takes the same bits as 6 + 6 for comparison.
    br_read_bits(&a, 28);
    br_read_bits(&b, 28);
    const uint32_t v12 = br_read_bits(&a, 12);
    const uint32_t hi = br_read_bits(&b, 6);
    const uint32_t lo = br_read_bits(&b, 6);
    EXPECT_EQ(v12, (hi << 6) | lo);
    EXPECT_EQ(v12, 0x096u);  // bits 28..39: 0000 1001 0110
    EXPECT_EQ(br_read_bits(&a, 24), 0x691234u);
    EXPECT_EQ(br_bits_left(&a), 0);
}

// Peeking past the end gives zeros, unlike reading past it, which gives BR_PAST_END. After 4 of 24
// bits, 20 remain, so a 32-bit peek returns F81C3 followed by 12 zero bits. The heap block has the
// exact size, so a memory checker can catch an overread.
TEST(BitReader, PeekAtTheEndPadsWithZerosAndConsumesNothing) {
    auto data = std::make_unique<uint8_t[]>(3);
    data[0] = 0xFF;
    data[1] = 0x81;
    data[2] = 0xC3;
    BitReader r;
    br_init(&r, data.get(), 3, nullptr);
    br_read_bits(&r, 4);
    EXPECT_EQ(br_peek_bits(&r, 32), 0xF81C3000u);
    EXPECT_EQ(br_peek_bits(&r, 20), 0xF81C3u);
    EXPECT_EQ(br_peek_bits(&r, 3), 0x7u);
    EXPECT_EQ(br_bits_left(&r), 20);
    EXPECT_EQ(br_read_bits(&r, 20), 0xF81C3u);
    EXPECT_EQ(br_peek_bits(&r, 8), 0u);
}

TEST(BitReader, PeekTakesMissingBitsFromTheNextByte) {
    const uint8_t data[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    BitReader r;
    br_init(&r, data, 6, nullptr);
    br_read_bits(&r, 3);  // 29 valid bits stay cached
    // The 29 cached bits supply 0x91A2B3C0, and the top three bits of 0x9A, 100, fill the low end
    // to make 0x91A2B3C4.
    EXPECT_EQ(br_peek_bits(&r, 32), 0x91A2B3C4u);
    EXPECT_EQ(br_read_bits(&r, 32), 0x91A2B3C4u);
}

TEST(BitReader, ReadsPastTheEndGiveAllOnesAndEmptyTheReader) {
    for (int size = 0; size <= 6; ++size) {
        // Exactly `size` bytes on the heap, so any read outside them is caught.
        std::unique_ptr<uint8_t[]> data(size ? new uint8_t[size] : nullptr);
        for (int i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(0x11 * (i + 1));
        for (int n : {1, 5, 8, 13, 31, 32}) {
            BitReader r;
            br_init(&r, data.get(), size, nullptr);
            const int64_t total = 8 * static_cast<int64_t>(size);
            int64_t consumed = 0;
            // Stops when fewer than n bits remain, so the next read must overrun. With 3 bytes and
            // n = 5, four reads take 20 bits and the fifth finds only 4.
            while (consumed + n <= total) {
                br_read_bits(&r, n);
                consumed += n;
            }
            EXPECT_EQ(br_bits_left(&r), total - consumed);
            EXPECT_EQ(br_read_bits(&r, n), BR_PAST_END) << size << "/" << n;
            // A failed read also discards the leftover bits, so a later, shorter read can't
            // succeed on them.
            EXPECT_EQ(r.avail_bits, 0);
            EXPECT_EQ(br_read_bit(&r), BR_PAST_END);
            EXPECT_EQ(br_read_bits(&r, 32), BR_PAST_END);
            EXPECT_EQ(br_peek_bits(&r, 32), 0u);
            br_skip(&r, 100);
            EXPECT_EQ(br_bits_left(&r), 0);
        }
        BitReader r;
        br_init(&r, data.get(), size, nullptr);
        // Skipping one bit more than the data holds must end at 0 bits left, not at a negative
        // count.
        br_skip(&r, 8 * size + 1);
        EXPECT_EQ(br_bits_left(&r), 0);
        EXPECT_EQ(br_load_bytes(&r, 4), -1);
    }
}

TEST(BitReader, AlignTellAndSeek) {
    const uint8_t data[8] = {0xAA, 0x02, 0x00, 0x00, 0x00, 0x14, 0x55, 0x66};
    BitReader r;
    br_init(&r, data, 8, nullptr);
    EXPECT_EQ(br_read_bits(&r, 8), 0xAAu);
    EXPECT_EQ(br_read_bits(&r, 3), 0u);
    // After 11 bits, aligning drops the last 5 bits of the second byte and moves on to byte 2.
    br_align(&r);
    EXPECT_EQ(br_tell(&r), 2);
    EXPECT_EQ(br_read_bits(&r, 32), 0x14u);
    EXPECT_EQ(br_tell(&r), 6);
    EXPECT_EQ(br_seek(&r, 7), 0);
    EXPECT_EQ(br_read_bits(&r, 8), 0x66u);
    EXPECT_EQ(br_seek(&r, 9), -1);
    EXPECT_EQ(br_seek(&r, -1), -1);
    // Seeking to the size itself is allowed and leaves nothing to read; 9 and -1 lie outside 0..8.
    EXPECT_EQ(br_seek(&r, 8), 0);
    EXPECT_EQ(br_read_bit(&r), BR_PAST_END);
}

// Random sequences of every write form, read back with every read form.
TEST(BitStream, RandomSequencesRoundTrip) {
    enum Kind { kBits, kBit, kUe, kSe };
    struct Item {
        Kind kind;
        uint32_t value;
        int n;
    };
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        std::vector<Item> items;
        const int count = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < count; ++i) {
            Item it{static_cast<Kind>(rng() % 4), 0, 0};
            switch (it.kind) {
                case kBits:
                    it.n = 1 + static_cast<int>(rng() % 32);
                    // A width of 32 is handled apart because shifting a 32-bit one by 32 is
                    // undefined. Narrower values are masked, as the reader returns just n bits.
                    it.value = it.n == 32 ? rng() : rng() & ((1u << it.n) - 1);
                    break;
                case kBit:
                    it.value = rng() & 1;
                    break;
                case kUe:
                    // About half the values stay below 16, so short codes are common; the others
                    // range up to 65534, the largest the writer accepts.
                    it.value = rng() % (rng() % 2 ? 16 : 65535);
                    break;
                case kSe:
                    // Gives -32767..32767, whose mapped codes stay within the unsigned limit:
                    // -32767 becomes 65534.
                    it.value = static_cast<uint32_t>(static_cast<int32_t>(rng() % 65535) - 32767);
                    break;
            }
            items.push_back(it);
        }
        // No item takes more than 32 bits, so 4 bytes each are enough; the 8 extra bytes keep the
        // writer clear of its capacity limit.
        std::vector<uint8_t> buf(count * 4 + 8);
        BitWriter w;
        bw_init(&w, buf.data(), static_cast<int32_t>(buf.size()), nullptr);
        for (const Item& it : items) {
            int rc = 0;
            switch (it.kind) {
                case kBits:
                    rc = bw_put_bits(&w, it.value, it.n);
                    break;
                case kBit:
                    rc = bw_put_bit(&w, it.value);
                    break;
                case kUe:
                    rc = bw_put_ue(&w, it.value);
                    break;
                case kSe:
                    rc = bw_put_se(&w, static_cast<int32_t>(it.value));
                    break;
            }
            ASSERT_EQ(rc, 0);
        }
        ASSERT_EQ(bw_flush(&w), 0);
        const int32_t written = bw_bytes_written(&w);
        // The reader gets exactly the written bytes, copied to an exact-size heap block.
        std::unique_ptr<uint8_t[]> in(new uint8_t[written]);
        std::memcpy(in.get(), buf.data(), static_cast<size_t>(written));
        BitReader r;
        br_init(&r, in.get(), written, nullptr);
        // Counts the leading zeros, consumes the one that ends them, then reads as many bits
        // again: 00111 gives 2 zeros and suffix 3, so 3 + 3 = 6. With no zeros it returns 0
        // without asking for a read of width 0.
        auto read_ue = [&r]() {
            int zeros = 0;
            while (br_read_bit(&r) == 0) ++zeros;
            return zeros ? (1u << zeros) - 1 + br_read_bits(&r, zeros) : 0u;
        };
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            switch (it.kind) {
                case kBits:
                    // Every item whose index is a multiple of 3 goes through peek and skip, so
                    // both ways of consuming bits are mixed within one stream.
                    if (i % 3 == 0) {
                        ASSERT_EQ(br_peek_bits(&r, it.n), it.value) << round << ":" << i;
                        br_skip(&r, it.n);
                    } else {
                        ASSERT_EQ(br_read_bits(&r, it.n), it.value) << round << ":" << i;
                    }
                    break;
                case kBit:
                    ASSERT_EQ(br_read_bit(&r), it.value);
                    break;
                case kUe:
                    ASSERT_EQ(read_ue(), it.value);
                    break;
                case kSe: {
                    const uint32_t m = read_ue();
                    // Undoes the signed mapping: odd codes are positive and even ones zero or
                    // negative, so 3 gives 2 and 4 gives -2.
                    const int32_t v =
                        (m & 1) ? static_cast<int32_t>((m + 1) / 2) : -static_cast<int32_t>(m / 2);
                    ASSERT_EQ(v, static_cast<int32_t>(it.value));
                    break;
                }
            }
        }
        // Only the padding of the last byte may be left, which is at most 7 bits.
        EXPECT_LT(br_bits_left(&r), 8);
    }
}

}  // namespace
}  // namespace tovric
