#pragma once

// What the canvas and page capture tests share: pages of a scratch note with their screen-cache
// folder and strokes of the recording pen, the count of strokes the recording pens redrew, and
// the comparison of pixels that went through the lossy screen cache.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PenTestSupport.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace engine_test {

// A 32-bit bitmap over pixels the test owns, rows rowBytes apart (width x 4 unless told), every
// byte set to fill.
struct HeldBitmap {
    int width, height, rowBytes;
    std::vector<uint8_t> pixels;
    Orvi::Bitmap bitmap;
    HeldBitmap(int w, int h, int rows = 0, uint8_t fill = 0)
        : width(w), height(h), rowBytes(rows ? rows : w * 4), pixels(size_t(rowBytes) * h, fill) {
        EXPECT_TRUE(bitmap.Construct(pixels.data(), w, h, rowBytes, Orvi::Bitmap::FORMAT_ARGB32,
                                     true, false));
    }
    uint32_t At(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, pixels.data() + size_t(y) * rowBytes + size_t(x) * 4, 4);
        return v;
    }
    void Put(int x, int y, uint32_t v) {
        std::memcpy(pixels.data() + size_t(y) * rowBytes + size_t(x) * 4, &v, 4);
    }
    bool AllBytes(uint8_t b) const {
        for (uint8_t v : pixels)
            if (v != b) return false;
        return true;
    }
    // The pixels of the width x 4 bytes of every row.
    std::vector<uint8_t> Rows() const {
        std::vector<uint8_t> out;
        for (int y = 0; y < height; ++y)
            out.insert(out.end(), pixels.begin() + size_t(y) * rowBytes,
                       pixels.begin() + size_t(y) * rowBytes + size_t(width) * 4);
        return out;
    }
};

// Redraws of stored strokes by the recording pens loaded from the scratch folder.
inline int RecordedRedraws(const ScratchPens& pens) {
    const std::string module = pens.path() + "/libOrviInkPen.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return 0;  // not loaded yet: nothing redrawn
    auto count = reinterpret_cast<int (*)()>(dlsym(handle, "engine_test_recording_pen_redraws"));
    const int n = count ? count() : -1;
    dlclose(handle);
    return n;
}

// Cache pictures are lossy: alike when channels differ by at most 40 and 3 on average.
inline bool CanvasLooksLike(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    if (got.size() != want.size() || got.empty()) return false;
    uint64_t sum = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(want[i]));
        if (d > 40) return false;
        sum += d;
    }
    return sum <= 3 * got.size();
}

// Pages of a new note in a scratch SDK cache, and what the tests do with them.
struct CanvasNotePages : kavel_test::ScratchNote {
    explicit CanvasNotePages(int count, int w = 64, int h = 64)
        : ScratchNote(count, w, h, 1080, 1920) {}
    // The page's screen-cache folder as the canvas makes it.
    static std::string CacheFolder(Orvi::PageDoc* page) {
        Orvi::String dir;
        dir.Construct();
        EXPECT_TRUE(page->GetInternalDirectory(&dir));
        return kavel_test::Utf8(dir) + "/canvas/" + kavel_test::Utf8(page->GetId());
    }
    // Writes the page's objects to its file and drops them from memory, so that the next load
    // reads the file; the file's path.
    static std::string PutOutOfMemory(Orvi::PageDoc* page) {
        EXPECT_TRUE(page->LoadObjectEngine());
        EXPECT_TRUE(page->UnloadObjectEngine());
        EXPECT_FALSE(page->IsObjectLoaded());
        Orvi::String dir;
        dir.Construct();
        EXPECT_TRUE(page->GetInternalDirectory(&dir));
        return kavel_test::Utf8(dir) + "/" + kavel_test::Utf8(page->GetId()) + ".page";
    }
    // A stroke of the ink pen across the page on its current layer.
    static void AddStroke(Orvi::PageDoc* page, float y) {
        auto* stroke = new Orvi::ObjectStroke;
        ASSERT_TRUE(stroke->Construct());
        ASSERT_TRUE(stroke->SetPenName(kavel_test::Str(std::string(kPackage) + "InkPen").get()));
        for (int i = 0; i < 6; ++i) stroke->AddPoint({8.0f + 8 * i, y}, 1, i);
        ASSERT_TRUE(page->AppendObject(stroke));
    }
};

// Ways a page file is damaged: what is done to its bytes, or the file removed.
struct PageDamage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool remove;
};

inline std::vector<PageDamage> PageDamages() {
    return {
        {"cut in half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, false},
        {"one byte", [](std::vector<uint8_t>& b) { b.resize(1); }, false},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, false},
        {"last byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
        {"bytes flipped",
         [](std::vector<uint8_t>& b) {
             for (size_t i = 0; i < b.size(); i += 3) b[i] ^= 0xA5;
         },
         false},
        {"missing", [](std::vector<uint8_t>&) {}, true},
    };
}

}  // namespace engine_test
