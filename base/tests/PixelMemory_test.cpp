#include "orvi/PixelMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "orvi/Bitmap.h"

namespace pixel_memory_test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

constexpr size_t kPagePicture = size_t{1080} * 1920 * 4;

struct PixelsDeleter {
    void operator()(uint8_t* data) const { Orvi::DeletePixels(data); }
};
using Pixels = std::unique_ptr<uint8_t[], PixelsDeleter>;

bool AllZero(const uint8_t* data, size_t bytes) {
    return std::all_of(data, data + bytes, [](uint8_t b) { return b == 0; });
}

size_t PageSize() {
    return static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Whether the memory page holding address is mapped in this process.
bool Mapped(const uint8_t* address) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(address) & ~(PageSize() - 1);
    return ::msync(reinterpret_cast<void*>(page), PageSize(), MS_ASYNC) == 0 || errno != ENOMEM;
}

// How many of the memory pages of [data, data + bytes) are in memory.
size_t ResidentPages(const uint8_t* data, size_t bytes) {
    const size_t pages = (bytes + PageSize() - 1) / PageSize();
    std::vector<unsigned char> in(pages);
    if (::mincore(const_cast<uint8_t*>(data), bytes, in.data()) != 0) return SIZE_MAX;
    return static_cast<size_t>(
        std::count_if(in.begin(), in.end(), [](unsigned char v) { return (v & 1) != 0; }));
}

// Sizes below, at and well past the huge-page stretch, a page-size picture among them, each at
// once and again in memory a buffer of that size left dirty.
TEST(PixelMemoryTest, EveryBufferStartsClearAlsoInMemoryUsedBefore) {
    const size_t sizes[] = {1,
                            4096,
                            (size_t{1} << 20) - 1,
                            size_t{2} << 20,
                            (size_t{4} << 20) + 12,
                            kPagePicture,
                            size_t{2048} * 2048 * 4 + 4};
    for (const size_t bytes : sizes) {
        Pixels first(Orvi::NewClearedPixels(bytes));
        ASSERT_NE(first, nullptr) << bytes;
        EXPECT_TRUE(AllZero(first.get(), bytes)) << bytes;
        std::memset(first.get(), 0xA5, bytes);
        first.reset();
        // Two at a time: the second may reuse the first one's memory, as dirty as it was left.
        std::vector<Pixels> again;
        for (int i = 0; i < 2; ++i) {
            again.emplace_back(Orvi::NewClearedPixels(bytes));
            ASSERT_NE(again.back(), nullptr) << bytes;
            EXPECT_TRUE(AllZero(again.back().get(), bytes)) << bytes << " #" << i;
            std::memset(again.back().get(), 0x5A, bytes);
        }
    }
}

// A page-size buffer takes memory only for the pages written: the rest is cleared by nobody
// until it is used, and reads as zero meanwhile. (The address sanitizer's build takes every
// buffer from its heap, cleared when made: there only the zeros are judged.)
TEST(PixelMemoryTest, APagePictureTakesMemoryOnlyForThePagesWritten) {
    Pixels pixels(Orvi::NewClearedPixels(kPagePicture));
    ASSERT_NE(pixels, nullptr);
    if (!kHeapOnly) {
        EXPECT_EQ(ResidentPages(pixels.get(), kPagePicture), 0u);
    }
    // A band of rows written, a quarter of the picture.
    std::memset(pixels.get(), 0xFF, kPagePicture / 4);
    if (!kHeapOnly) {
        const size_t resident = ResidentPages(pixels.get(), kPagePicture);
        const size_t pages = kPagePicture / PageSize();
        EXPECT_GE(resident, pages / 4);
        // Huge pages may bring in a whole 2 MB stretch past the band, never the whole picture.
        EXPECT_LT(resident, pages / 4 + (size_t{2} << 20) / PageSize() + 1);
    }
    EXPECT_TRUE(AllZero(pixels.get() + kPagePicture / 4, kPagePicture - kPagePicture / 4));
}

// A freed large buffer goes back to the system at once, whether freed by itself or by the
// bitmap owning it; a bitmap owning a buffer of new[] frees that one as before.
TEST(PixelMemoryTest, ABitmapGivesEitherKindOfBufferBack) {
    uint8_t* large = Orvi::NewClearedPixels(kPagePicture);
    ASSERT_NE(large, nullptr);
    std::memset(large, 0x11, kPagePicture);
    {
        Orvi::Bitmap owner;
        ASSERT_TRUE(
            owner.Construct(large, 1080, 1920, 1080 * 4, Orvi::Bitmap::FORMAT_ARGB32, true, true));
        auto* heap = new uint8_t[64 * 64 * 4]();
        Orvi::Bitmap small;
        ASSERT_TRUE(small.Construct(heap, 64, 64, 64 * 4, Orvi::Bitmap::FORMAT_ARGB32, true, true));
        EXPECT_TRUE(Mapped(large));
    }
    if (!kHeapOnly) {
        EXPECT_FALSE(Mapped(large));
        EXPECT_FALSE(Mapped(large + kPagePicture - 1));
    }

    uint8_t* alone = Orvi::NewClearedPixels(kPagePicture);
    ASSERT_NE(alone, nullptr);
    alone[kPagePicture - 1] = 1;
    Orvi::DeletePixels(alone);
    if (!kHeapOnly) {
        EXPECT_FALSE(Mapped(alone));
    }
    Orvi::DeletePixels(nullptr);
}

}  // namespace pixel_memory_test
