#include "tovric/TovricFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Premultiply.h"
#include "tovric/Codec.h"

#define KAVEL_TEST_REPLACE_OPERATOR_NEW
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/TempDir.h"

namespace tovric {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void write_all(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A premultiplied picture: text-like strokes over a light ground, some translucent pixels.
Bytes make_pixels(int w, int h, bool translucent) {
    Bytes px(static_cast<size_t>(w) * h * 4);
    std::mt19937 rng(3);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = &px[static_cast<size_t>(i) * 4];
        const bool ink = rng() % 5 == 0;
        p[0] = ink ? 30 : 240;
        p[1] = ink ? 60 : 235;
        p[2] = ink ? 200 : 230;
        p[3] = translucent && i % 3 == 0 ? static_cast<uint8_t>(rng()) : 255;
    }
    PremultiplyArgb(px.data(), px.size());
    return px;
}

int max_diff(const Bytes& a, const Bytes& b) {
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

TEST(TovricFile, UnpremultiplyTable) {
    EXPECT_EQ(tovric_unpremultiply_factor(0), 0u);
    EXPECT_EQ(tovric_unpremultiply_factor(1), 0xFF000000u);
    EXPECT_EQ(tovric_unpremultiply_factor(2), 0x7F800000u);
    EXPECT_EQ(tovric_unpremultiply_factor(3), 0x55000000u);
    EXPECT_EQ(tovric_unpremultiply_factor(11), 0x172E8BA3u);
    EXPECT_EQ(MulDiv255(255, 77), 77);
    EXPECT_EQ(MulDiv255(128, 255), 128);
    EXPECT_EQ(MulDiv255(0, 200), 0);
    uint8_t px[8] = {10, 20, 30, 255, 200, 100, 50, 0};
    PremultiplyArgb(px, sizeof(px));
    EXPECT_EQ(px[0], 10);  // opaque: untouched
    EXPECT_EQ(px[4], 0);   // alpha 0: colour 0
    uint8_t half[4] = {64, 128, 0, 128};
    UnpremultiplyArgb(half, 4);
    EXPECT_EQ(half[0], 128);
    EXPECT_EQ(half[1], 255);
}

// The fast path over runs of four opaque or clear pixels gives what the per-pixel rule gives,
// and the result says whether every pixel was opaque.
TEST(TovricFile, PremultiplyMatchesThePerPixelRule) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const size_t pixels = rng() % 23;
        Bytes px(pixels * 4);
        const int kind = round % 4;  // mostly opaque, mostly clear, mixed, all opaque
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t* p = &px[i * 4];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(rng());
            const uint32_t pick = rng() % 8;
            p[3] = kind == 3 || (kind == 0 && pick) ? 255 : static_cast<uint8_t>(rng());
            if (kind == 1 && pick) std::memset(p, 0, 4);
        }
        Bytes want = px;
        bool opaque = true;
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t* p = &want[i * 4];
            if (p[3] == 255) continue;
            opaque = false;
            for (int c = 0; c < 3; ++c) p[c] = MulDiv255(p[3], p[c]);
        }
        EXPECT_EQ(PremultiplyArgb(px.data(), px.size()), opaque) << "round " << round;
        EXPECT_EQ(px, want) << "round " << round;
    }
}

// The forms of the premultiplication that this processor runs.
struct PremultiplyForm {
    const char* name;
    bool (*fn)(uint8_t*, size_t);
};

std::vector<PremultiplyForm> premultiply_forms() {
    std::vector<PremultiplyForm> forms{{"plain", premultiply_argb_plain},
                                       {"dispatched", PremultiplyArgb}};
#ifdef TOVRIC_SIMD_PREMULTIPLY_X86
    forms.push_back({"sse2", premultiply_argb_sse2});
    if (premultiply_has_avx2()) forms.push_back({"avx2", premultiply_argb_avx2});
#endif
    return forms;
}

// Every alpha with every value in each colour byte: each form gives MulDiv255 of the pair and
// keeps alpha.
TEST(TovricFile, PremultiplyFormsGiveTheRuleForEveryAlphaAndValue) {
    Bytes px(256 * 256 * 4);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) {
            uint8_t* p = &px[static_cast<size_t>(a * 256 + v) * 4];
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v * 7 + 3);
            p[2] = static_cast<uint8_t>(255 - v);
            p[3] = static_cast<uint8_t>(a);
        }
    Bytes want = px;
    for (size_t i = 0; i < want.size(); i += 4)
        for (int c = 0; c < 3; ++c) want[i + c] = MulDiv255(want[i + 3], want[i + c]);
    for (const PremultiplyForm& form : premultiply_forms()) {
        Bytes got = px;
        EXPECT_FALSE(form.fn(got.data(), got.size())) << form.name;
        EXPECT_EQ(got, want) << form.name;
    }
}

// Every start in a vector's width and every length (whole pixels or not), with runs of opaque and
// clear pixels among translucent ones: each form writes what the plain loop writes, only inside
// the whole pixels it is given, and says the same about opacity.
TEST(TovricFile, PremultiplyFormsMatchThePlainLoopAtEveryStartAndLength) {
    std::mt19937 rng(11);
    constexpr size_t kRoom = 32;
    for (const PremultiplyForm& form : premultiply_forms()) {
        for (size_t start = 0; start < 32; ++start) {
            for (size_t bytes = 0; bytes <= 160; ++bytes) {
                Bytes px(kRoom + start + bytes + kRoom);
                for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(rng());
                // Pixels 4 byte-aligned to the start: opaque, clear or translucent by runs.
                const uint32_t kind = rng() % 4;
                for (size_t i = 0; i + 4 <= bytes; i += 4) {
                    uint8_t* p = &px[kRoom + start + i];
                    const uint32_t pick = kind == 3 ? rng() % 3 : kind;
                    if (pick == 0) p[3] = 255;
                    if (pick == 1) std::memset(p, 0, 4);
                }
                Bytes want = px;
                const bool want_opaque = premultiply_argb_plain(&want[kRoom + start], bytes);
                const bool opaque = form.fn(&px[kRoom + start], bytes);
                ASSERT_EQ(opaque, want_opaque)
                    << form.name << " start " << start << " bytes " << bytes;
                ASSERT_EQ(px, want) << form.name << " start " << start << " bytes " << bytes;
            }
        }
    }
}

// An all-opaque buffer is left as it is and reported opaque; one translucent pixel anywhere,
// even in the last group, makes it not opaque.
TEST(TovricFile, PremultiplyFormsReportOpacity) {
    for (const PremultiplyForm& form : premultiply_forms()) {
        for (size_t pixels : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{64}, size_t{67}}) {
            Bytes px(pixels * 4);
            for (size_t i = 0; i < px.size(); ++i)
                px[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 5);
            const Bytes opaque = px;
            EXPECT_TRUE(form.fn(px.data(), px.size())) << form.name << " " << pixels;
            EXPECT_EQ(px, opaque) << form.name << " " << pixels;
            for (size_t at = 0; at < pixels; ++at) {
                px = opaque;
                px[at * 4 + 3] = 254;
                EXPECT_FALSE(form.fn(px.data(), px.size())) << form.name << " " << at;
            }
        }
        EXPECT_TRUE(form.fn(nullptr, 16)) << form.name;
    }
}

// Chunks: a size above 0 and that many bytes; anything else is refused without reading on.
TEST(TovricFile, ChunkReadRefusesBadSizesAndShortData) {
    kavel_test::TempDir dir;
    const std::string path = dir.path() + "/chunks.bin";
    struct Case {
        Bytes file;
        ChunkRead want;
        int32_t size;
    } cases[] = {
        {{}, ChunkRead::kNoSize, 0},
        {{3, 0}, ChunkRead::kNoSize, 0},                       // size field cut short
        {{0, 0, 0, 0, 9}, ChunkRead::kNoSize, 0},              // size 0
        {{0xFF, 0xFF, 0xFF, 0xFF, 1}, ChunkRead::kNoSize, 0},  // size -1
        {{0xFF, 0xFF, 0xFF, 0x7F, 1}, ChunkRead::kTruncated, 0},
        {{3, 0, 0, 0, 1, 2}, ChunkRead::kTruncated, 0},
        {{2, 0, 0, 0, 7, 8, 9}, ChunkRead::kOk, 2},
    };
    for (const Case& c : cases) {
        write_all(path, c.file);
        FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        std::unique_ptr<uint8_t[]> data;
        int32_t size = -5;
        EXPECT_EQ(ReadTovricChunk(fp, &data, &size), c.want) << c.file.size();
        EXPECT_EQ(size, c.size);
        if (c.want == ChunkRead::kOk) {
            EXPECT_EQ(data[0], 7);
            EXPECT_EQ(data[1], 8);
        }
        std::fclose(fp);
    }
}

TEST(TovricFile, ChunkWriteThenRead) {
    kavel_test::TempDir dir;
    const std::string path = dir.path() + "/chunk.bin";
    const Bytes payload = {1, 2, 3, 250, 0, 6};
    FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    EXPECT_TRUE(WriteTovricChunk(fp, payload.data(), static_cast<int32_t>(payload.size())));
    std::fclose(fp);
    const Bytes file = read_all(path);
    ASSERT_EQ(file.size(), payload.size() + 4);
    EXPECT_EQ(file[0], payload.size());
    EXPECT_EQ(file[1] | file[2] | file[3], 0);
    fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::unique_ptr<uint8_t[]> data;
    int32_t size = 0;
    EXPECT_EQ(ReadTovricChunk(fp, &data, &size), ChunkRead::kOk);
    ASSERT_EQ(size, static_cast<int32_t>(payload.size()));
    EXPECT_EQ(Bytes(data.get(), data.get() + size), payload);
    std::fclose(fp);
}

TEST(TovricFile, WriteThenReadForSeveralSizes) {
    kavel_test::TempDir dir;
    const int sizes[][2] = {{1, 1}, {2, 1}, {17, 33}, {64, 64}, {101, 37}};
    for (const auto& s : sizes) {
        for (bool translucent : {false, true}) {
            const int w = s[0], h = s[1];
            Bytes px = make_pixels(w, h, translucent);
            const Bytes original = px;
            const std::string path = dir / "pic.tovr";
            intptr_t handle = 0;
            TovricFileStatus st;
            ASSERT_TRUE(WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, &handle, &st))
                << st.step;
            EXPECT_NE(handle, 0);
            // The bitmap comes back premultiplied; only translucent colour may move by rounding.
            EXPECT_LE(max_diff(px, original), translucent ? 2 : 0);

            const Bytes file = read_all(path);
            ASSERT_GT(file.size(), 8u);
            const uint32_t l1 = file[0] | file[1] << 8 | file[2] << 16 | uint32_t{file[3]} << 24;
            EXPECT_EQ(l1, 20u);
            EXPECT_EQ(file[4], 0xAA);
            EXPECT_EQ((file[15] << 8) | file[16], w);
            EXPECT_EQ((file[17] << 8) | file[18], h);

            Bytes back(px.size(), 0);
            ASSERT_TRUE(ReadTovricArgb(path.c_str(), back.data(), w, h, &handle, &st)) << st.step;
            // Files are written at quantiser 24: the alpha plane is intra-coded at that
            // quantiser too, so pixel-by-pixel random translucency comes back within the
            // quantiser's loss.
            EXPECT_LE(max_diff(back, original), translucent ? 16 : 2) << w << "x" << h;
            // A cancel after the read has no effect on anything.
            EXPECT_EQ(CancelTovricArgb(handle), 0);
        }
    }
}

// A file's bytes read in place give the pixels its file read gives; the caller learns the
// read's token before decoding and can stop the read there, its bitmap untouched.
TEST(TovricFile, BufferReadMatchesTheFileRead) {
    kavel_test::TempDir dir;
    const std::string path = dir / "pic.tovr";
    const int w = 203, h = 141;  // several row bands for the workers to share
    Bytes px = make_pixels(w, h, true);
    ASSERT_TRUE(WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, nullptr));
    const Bytes file = read_all(path);
    Bytes want(px.size(), 0), got(px.size(), 0xEE);
    ASSERT_TRUE(ReadTovricArgb(path.c_str(), want.data(), w, h, nullptr));

    struct Seen {
        intptr_t token = 0;
        int calls = 0;
        bool go = true;
    } seen;
    const TovricReadBegun begun = [](void* context, intptr_t token) {
        auto* s = static_cast<Seen*>(context);
        s->token = token;
        ++s->calls;
        return s->go;
    };
    intptr_t handle = 0;
    TovricFileStatus st;
    ASSERT_TRUE(ReadTovricArgbBuffer(file.data(), file.size(), got.data(), w, h, &handle, &st,
                                     begun, &seen))
        << st.step;
    EXPECT_EQ(got, want);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(seen.token, handle);

    seen.go = false;
    Bytes untouched(px.size(), 0xEE);
    EXPECT_FALSE(ReadTovricArgbBuffer(file.data(), file.size(), untouched.data(), w, h, &handle,
                                      &st, begun, &seen));
    EXPECT_STREQ(st.step, "read_tovric_argb 5");
    EXPECT_EQ(seen.token, handle);
    EXPECT_EQ(untouched, Bytes(px.size(), 0xEE));
    // A read stopped there leaves nothing behind: the next read of the size succeeds.
    Bytes again(px.size(), 0);
    EXPECT_TRUE(ReadTovricArgbBuffer(file.data(), file.size(), again.data(), w, h, nullptr));
    EXPECT_EQ(again, want);

    // The caller is asked once the picture is decoded, before the pixels are written, and may
    // refuse it; a picture that does not decode asks nothing.
    struct Asked {
        int calls = 0;
        bool accept = true;
        const Bytes* pixels = nullptr;
        bool untouched = false;  // the pixels as they were when the caller was asked
    };
    const TovricReadDecoded decoded = [](void* context) {
        auto* a = static_cast<Asked*>(context);
        ++a->calls;
        a->untouched = *a->pixels == Bytes(a->pixels->size(), 0xEE);
        return a->accept;
    };
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        Bytes out(px.size(), 0xEE);
        Asked asked;
        asked.accept = accept;
        asked.pixels = &out;
        EXPECT_EQ(ReadTovricArgbBuffer(file.data(), file.size(), out.data(), w, h, &handle, &st,
                                       nullptr, &asked, decoded),
                  accept);
        EXPECT_EQ(asked.calls, 1);
        EXPECT_TRUE(asked.untouched);
        EXPECT_EQ(out, accept ? want : Bytes(px.size(), 0xEE));
        if (!accept) {
            EXPECT_STREQ(st.step, "read_tovric_argb 12");
        }
    }
    Bytes cut(file.begin(), file.end() - 9);
    Bytes out(px.size(), 0xEE);
    Asked asked;
    asked.pixels = &out;
    EXPECT_FALSE(ReadTovricArgbBuffer(cut.data(), cut.size(), out.data(), w, h, &handle, &st,
                                      nullptr, &asked, decoded));
    EXPECT_EQ(asked.calls, 0);
}

// A 40 x 20 picture written to "good.tovr" in a folder: its pixels and the file's bytes.
struct GoodFile {
    explicit GoodFile(const kavel_test::TempDir& dir)
        : px(make_pixels(w, h, false)), path(dir / "good.tovr") {
        EXPECT_TRUE(WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, nullptr));
        bytes = read_all(path);
    }
    static constexpr int w = 40, h = 20;
    Bytes px;
    std::string path;
    Bytes bytes;
};

TEST(TovricFile, ReaderRefusesBadFiles) {
    kavel_test::TempDir dir;
    const GoodFile good(dir);
    constexpr int w = GoodFile::w, h = GoodFile::h;
    const Bytes& file = good.bytes;
    const size_t l1 = 20;

    struct Case {
        const char* name;
        Bytes bytes;
        int error;
        const char* step;
    };
    std::vector<Case> cases;
    auto with = [&](size_t at, const Bytes& b) {
        Bytes f = file;
        for (size_t i = 0; i < b.size() && at + i < f.size(); ++i) f[at + i] = b[i];
        return f;
    };
    cases.push_back({"empty", {}, 1, "read_tovric_argb 5"});
    cases.push_back({"zero header size", with(0, {0, 0, 0, 0}), 1, "read_tovric_argb 5"});
    cases.push_back({"negative header size", with(0, {0, 0, 0, 0x80}), 1, "read_tovric_argb 5"});
    cases.push_back(
        {"header past the end", with(0, {0xFF, 0xFF, 0xFF, 0x7F}), 1, "read_tovric_argb 5"});
    cases.push_back({"header unit type", with(5, {7}), 1, "read_tovric_argb 6 -Decoding failed"});
    {
        // The header chunk claims 21 bytes: one that the decoder does not consume.
        Bytes f(file.begin(), file.begin() + 4 + static_cast<ptrdiff_t>(l1));
        f[0] = 21;
        f.push_back(0);
        f.insert(f.end(), file.begin() + 4 + static_cast<ptrdiff_t>(l1), file.end());
        cases.push_back({"trailing header byte", f, 1, "read_tovric_argb 6 -Decoding failed"});
    }
    cases.push_back({"planar colour space", with(4 + 15, {0}), 1, "read_tovric_argb 8"});
    cases.push_back({"wrong width", with(4 + 11, {0, 41}), 1, "read_tovric_argb 8"});
    cases.push_back(
        {"no picture chunk", Bytes(file.begin(), file.begin() + 4 + l1), 1, "read_tovric_argb 10"});
    cases.push_back(
        {"picture past the end", Bytes(file.begin(), file.end() - 1), 1, "read_tovric_argb 10"});
    cases.push_back({"zero picture size", with(4 + l1, {0, 0, 0, 0}), 1, "read_tovric_argb 10"});
    cases.push_back(
        {"picture unit start", with(8 + l1, {0x55}), 1, "read_tovric_argb 11 - Decoding failed"});
    {
        // A picture chunk of the header's units only finishes no picture.
        Bytes f(file.begin(), file.begin() + 4 + static_cast<ptrdiff_t>(l1));
        const Bytes twenty{20, 0, 0, 0};
        f.insert(f.end(), twenty.begin(), twenty.end());
        f.insert(f.end(), file.begin() + 4, file.begin() + 4 + static_cast<ptrdiff_t>(l1));
        cases.push_back({"no slices", f, 1, "read_tovric_argb 12"});
    }
    for (const auto& c : cases) {
        const std::string path = dir / "bad.tovr";
        write_all(path, c.bytes);
        Bytes out(static_cast<size_t>(w) * h * 4, 0xEE);
        TovricFileStatus st;
        EXPECT_FALSE(ReadTovricArgb(path.c_str(), out.data(), w, h, nullptr, &st)) << c.name;
        EXPECT_EQ(st.error, c.error) << c.name;
        EXPECT_STREQ(st.step, c.step) << c.name;
        // Read in place from memory, the same file fails at the same step, the bitmap untouched
        // (an exact-size copy, so that a read past its end shows under the sanitizers).
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + 1]);
        if (!c.bytes.empty()) std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        st = TovricFileStatus{};
        EXPECT_FALSE(
            ReadTovricArgbBuffer(exact.get(), c.bytes.size(), out.data(), w, h, nullptr, &st))
            << c.name;
        EXPECT_EQ(st.error, c.error) << c.name;
        EXPECT_STREQ(st.step, c.step) << c.name;
        EXPECT_EQ(out, Bytes(out.size(), 0xEE)) << c.name;
    }
    // A bitmap of another size is refused and left untouched.
    Bytes other(static_cast<size_t>(w) * (h + 1) * 4, 0xEE);
    TovricFileStatus st;
    EXPECT_FALSE(ReadTovricArgb(good.path.c_str(), other.data(), w, h + 1, nullptr, &st));
    EXPECT_EQ(st.error, 1);
    EXPECT_EQ(other, Bytes(other.size(), 0xEE));
    EXPECT_FALSE(ReadTovricArgb((dir / "missing").c_str(), other.data(), w, h, nullptr, &st));
    EXPECT_EQ(st.error, 11);
}

// A file whose stream header names a picture, or a largest picture, beyond the bitmap's size is
// refused before the decoder makes pictures of that size: a 38-byte cache file of a 64 x 64 layer
// had the decoder fill some 700 MB first. The read asks for no more than a good file's read.
TEST(TovricFile, ReaderRefusesHeadersBeyondTheBitmapBeforeMakingTheirPictures) {
    kavel_test::TempDir dir;
    const GoodFile good(dir);
    constexpr int w = GoodFile::w, h = GoodFile::h;
    Bytes out(static_cast<size_t>(w) * h * 4, 0xEE);
    size_t goodRead = 0;
    // Every read is measured from the same start, with no decoder kept from an earlier read
    // (a kept one would spare the good read its pictures).
    ReleaseIdleTovricWriters();
    {
        kavel_test::LargestAllocation largest;
        ASSERT_TRUE(ReadTovricArgb(good.path.c_str(), out.data(), w, h, nullptr));
        goodRead = largest.Bytes();
    }
    // The header's fields (16 bits each, high byte first): its largest picture's width and
    // height 7 and 9 bytes into its chunk, the picture's width and height 11 and 13.
    struct Case {
        const char* name;
        size_t at;
        Bytes fields;
    } cases[] = {
        {"picture of 8000 x 4000", 4 + 11, {0x1F, 0x40, 0x0F, 0xA0}},
        {"largest picture of 8000 x 4000", 4 + 7, {0x1F, 0x40, 0x0F, 0xA0}},
    };
    for (const Case& c : cases) {
        Bytes f = good.bytes;
        std::copy(c.fields.begin(), c.fields.end(), f.begin() + static_cast<ptrdiff_t>(c.at));
        const std::string path = dir / "big.tovr";
        write_all(path, f);
        std::fill(out.begin(), out.end(), 0xEE);
        TovricFileStatus st;
        ReleaseIdleTovricWriters();
        kavel_test::LargestAllocation largest;
        EXPECT_FALSE(ReadTovricArgb(path.c_str(), out.data(), w, h, nullptr, &st)) << c.name;
        EXPECT_LE(largest.Bytes(), goodRead) << c.name;
        EXPECT_EQ(st.error, 1) << c.name;
        EXPECT_STREQ(st.step, "read_tovric_argb 8") << c.name;
        EXPECT_EQ(out, Bytes(out.size(), 0xEE)) << c.name;
    }
    // The largest picture named as the bitmap's own size is read.
    Bytes f = good.bytes;
    const Bytes own{0, w, 0, h};
    std::copy(own.begin(), own.end(), f.begin() + 4 + 7);
    write_all(dir / "own.tovr", f);
    EXPECT_TRUE(ReadTovricArgb((dir / "own.tovr").c_str(), out.data(), w, h, nullptr));
    EXPECT_LE(max_diff(out, good.px), 8);
}

TEST(TovricFile, WriteFailuresRepremultiply) {
    kavel_test::TempDir dir;
    Bytes px = make_pixels(8, 8, true);
    const Bytes original = px;
    TovricFileStatus st;
    EXPECT_FALSE(
        WriteTovricArgb((dir / "no/such/folder.tovr").c_str(), px.data(), 8, 8, 32, nullptr, &st));
    EXPECT_EQ(st.error, 11);
    EXPECT_LE(max_diff(px, original), 2);
}

TEST(TovricFile, TextDump) {
    kavel_test::TempDir dir;
    const uint32_t words[2] = {0xFF112233u, 0x80000001u};
    uint8_t px[8];
    std::memcpy(px, words, 8);
    const std::string path = dir / "dump.txt";
    ASSERT_TRUE(WriteTxtArgb(path.c_str(), px, 2, 1, 8));
    const Bytes b = read_all(path);
    EXPECT_EQ(std::string(b.begin(), b.end()), "[2] = {0xff112233, 0x80000001, \n};");
    EXPECT_FALSE(WriteTxtArgb(nullptr, px, 2, 1, 8));
}

// A token kept from a finished read never stops a later read, even one whose decoder lives at
// the address the earlier one had: cancels with every old token race each later read.
TEST(TovricFile, OldTokensNeverCancelALaterRead) {
    kavel_test::TempDir dir;
    const int w = 160, h = 96;
    Bytes px = make_pixels(w, h, false);
    const std::string path = dir / "pic.tovr";
    ASSERT_TRUE(WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, nullptr));
    std::vector<intptr_t> old;
    for (int i = 0; i < 3; ++i) {
        Bytes back(px.size());
        intptr_t token = 0;
        ASSERT_TRUE(ReadTovricArgb(path.c_str(), back.data(), w, h, &token));
        ASSERT_NE(token, 0);
        for (intptr_t t : old) EXPECT_NE(t, token);
        old.push_back(token);
    }
    for (int round = 0; round < 10; ++round) {
        Bytes back(px.size());
        std::atomic<bool> done{false};
        bool ok = false;
        TovricFileStatus st;
        std::thread reader([&] {
            intptr_t token = 0;
            ok = ReadTovricArgb(path.c_str(), back.data(), w, h, &token, &st);
            done = true;
        });
        while (!done)
            for (intptr_t t : old) CancelTovricArgb(t);
        reader.join();
        EXPECT_TRUE(ok) << "round " << round << ": " << st.step;
    }
}

// A kept encoder writes the same file as a fresh one, whatever was written in between.
TEST(TovricFile, KeptEncodersWriteWhatFreshOnesWrite) {
    kavel_test::TempDir dir;
    ReleaseIdleTovricWriters();
    struct Pic {
        int w, h;
        bool translucent;
    } pics[] = {{96, 64, false}, {40, 20, true}, {17, 33, false}, {96, 64, false}, {40, 20, true}};
    std::vector<Bytes> first;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(pics); ++i) {
            Bytes px = make_pixels(pics[i].w, pics[i].h, pics[i].translucent);
            const std::string path = dir / ("pic" + std::to_string(i) + ".tovr");
            ASSERT_TRUE(WriteTovricArgb(path.c_str(), px.data(), pics[i].w, pics[i].h,
                                        pics[i].w * 4, nullptr));
            const Bytes file = read_all(path);
            if (round == 0)
                first.push_back(file);
            else
                EXPECT_EQ(file, first[i]) << "picture " << i;
        }
        ReleaseIdleTovricWriters();
    }
    EXPECT_EQ(first[0], first[3]);
}

// A write at the size of the last one allocates nothing on the calling thread: the encoder,
// its working pictures and the output buffer are the kept ones.
TEST(TovricFile, SecondWriteOfOneSizeAllocatesNothing) {
    kavel_test::TempDir dir;
    ReleaseIdleTovricWriters();
    const int w = 64, h = 48;
    Bytes px = make_pixels(w, h, true);
    const std::string path = dir / "pic.tovr";
    ASSERT_TRUE(WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, nullptr));
    const Bytes want = read_all(path);
    bool ok = false;
    {
        kavel_test::FailAllocations failing;
        ok = WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, nullptr);
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_all(path), want);
    // Another size needs a new encoder: without memory the write fails cleanly.
    TovricFileStatus st;
    {
        kavel_test::FailAllocations failing;
        ok = WriteTovricArgb(path.c_str(), px.data(), w / 2, h, w * 4, nullptr, &st);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(st.error, 2);
    ReleaseIdleTovricWriters();
}

// Kept decoders read what fresh ones read, across files of other sizes and failed reads.
TEST(TovricFile, KeptDecodersReadWhatFreshOnesRead) {
    kavel_test::TempDir dir;
    ReleaseIdleTovricWriters();
    struct Pic {
        int w, h;
        uint32_t seed;
    } pics[] = {{64, 48, 1}, {40, 20, 2}, {64, 48, 3}, {17, 33, 4}, {64, 48, 5}};
    std::vector<Bytes> fresh;
    for (size_t i = 0; i < std::size(pics); ++i) {
        Bytes px = make_pixels(pics[i].w, pics[i].h, true);
        for (size_t k = 0; k < px.size(); ++k)
            px[k] = static_cast<uint8_t>(px[k] ^ (pics[i].seed * k));
        PremultiplyArgb(px.data(), px.size());
        const std::string path = dir / ("pic" + std::to_string(i) + ".tovr");
        ASSERT_TRUE(
            WriteTovricArgb(path.c_str(), px.data(), pics[i].w, pics[i].h, pics[i].w * 4, nullptr));
        Bytes back(px.size());
        ReleaseIdleTovricWriters();
        ASSERT_TRUE(ReadTovricArgb(path.c_str(), back.data(), pics[i].w, pics[i].h, nullptr));
        fresh.push_back(back);
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(pics); ++i) {
            const std::string path = dir / ("pic" + std::to_string(i) + ".tovr");
            Bytes back(fresh[i].size(), 0xEE);
            ASSERT_TRUE(ReadTovricArgb(path.c_str(), back.data(), pics[i].w, pics[i].h, nullptr));
            EXPECT_EQ(back, fresh[i]) << "picture " << i << " round " << round;
            // A failed read (wrong size) in between deletes its decoder and changes nothing.
            Bytes other(static_cast<size_t>(pics[i].w + 1) * pics[i].h * 4);
            EXPECT_FALSE(
                ReadTovricArgb(path.c_str(), other.data(), pics[i].w + 1, pics[i].h, nullptr));
        }
    }
    ReleaseIdleTovricWriters();
}

std::vector<std::string>* g_lines = nullptr;

void collect_line(const char* line) {
    if (g_lines) g_lines->push_back(line);
}

// The entry points' log lines, with their values, in the order the calls make them.
TEST(TovricFile, EntryPointsLogTheirSteps) {
    kavel_test::TempDir dir;
    std::vector<std::string> lines;
    g_lines = &lines;
    SetTovricLogSink(collect_line);
    const int w = 32, h = 16;
    Bytes px = make_pixels(w, h, false);
    const std::string path = dir / "pic.tovr";
    intptr_t wt = 0, rt = 0;
    ASSERT_TRUE(WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, &wt));
    Bytes back(px.size());
    ASSERT_TRUE(ReadTovricArgb(path.c_str(), back.data(), w, h, &rt));
    CancelTovricArgb(rt);
    Bytes other(static_cast<size_t>(w + 1) * h * 4);
    EXPECT_FALSE(ReadTovricArgb(path.c_str(), other.data(), w + 1, h, nullptr));
    SetTovricLogSink(nullptr);
    g_lines = nullptr;
    const std::vector<std::string> want = {
        "WriteTovricArgb",
        "write_tovric_argb " + std::to_string(wt),
        "WriteTovricArgb finish",
        "ReadTovricArgb",
        "read_tovric_argb " + std::to_string(rt),
        "ReadTovricArgb finish",
        "CancelTovricArgb",
        "CancelTovricArgb: " + std::to_string(rt) + " end",
        "ReadTovricArgb",
    };
    ASSERT_GE(lines.size(), want.size() + 2);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]) << i;
    EXPECT_EQ(lines.back(),
              "read_tovric_argb 8 - input wh (33, 16) wh (32, 16) Color space of "
              "bitstream is not RGBA but 501\n");
}

std::vector<bool>* g_in_use = nullptr;

void note_in_use(const char*) {
    if (g_in_use) g_in_use->push_back(tovric_in_use());
}

// The entry points mark the codec library as in use while they run, and clear the mark when
// they return, failed or not.
TEST(TovricFile, EntryPointsMarkTheLibraryInUse) {
    kavel_test::TempDir dir;
    std::vector<bool> seen;
    g_in_use = &seen;
    SetTovricLogSink(note_in_use);
    const int w = 16, h = 16;
    Bytes px = make_pixels(w, h, false);
    const std::string path = dir / "pic.tovr";
    EXPECT_FALSE(tovric_in_use());
    ASSERT_TRUE(WriteTovricArgb(path.c_str(), px.data(), w, h, w * 4, nullptr));
    EXPECT_FALSE(tovric_in_use());
    Bytes back(px.size());
    ASSERT_TRUE(ReadTovricArgb(path.c_str(), back.data(), w, h, nullptr));
    EXPECT_FALSE(tovric_in_use());
    Bytes other(static_cast<size_t>(w + 1) * h * 4);
    EXPECT_FALSE(ReadTovricArgb(path.c_str(), other.data(), w + 1, h, nullptr));
    EXPECT_FALSE(tovric_in_use());
    SetTovricLogSink(nullptr);
    g_in_use = nullptr;
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "line " << i;
}

}  // namespace
}  // namespace tovric
