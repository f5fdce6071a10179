// Feeds arbitrary bytes to a layer's screen cache: the input's first byte says how many of the
// next bytes form "CACHE_EDIT_TIME.bin" (low five bits, at most 16) and whether they are taken
// as they stand or XORed onto the page's last edited time and its seal (bit 7, so that valid
// stamps are reached); the rest is "bitmap_0000.bin", with bit 7 followed by this machine's
// seal of those bytes, so that the decoder is reached. LoadCache(page, true) then runs on a 64 x 64
// layer of a page of a scratch note. A cache that is refused must leave the layer's pixels as they
// were. With bit 6 set the page capture reads the same files instead: setting the page must
// succeed, and afterwards the folder holds a valid cache (the one read, or the one written after
// drawing). With bit 5 set (and bit 6 clear) a multi-user canvas shows the page from them:
// afterwards its bitmap holds either the whole picture (when the stamp is the page's and the
// picture decodes) or the page drawn from its objects, never anything in between.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Canvas/CanvasLayer/CacheSeal.h"
#include "Canvas/CanvasLayer/CanvasLayer.h"
#include "Canvas/Capture/CapturePage.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/Multi.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/PluginManager.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

constexpr int kSide = 64;
constexpr uint32_t kMarker = 0xFF3366CCu;

struct Scene {
    std::string root;
    std::string folder;
    Orvi::NoteDoc note;
    Orvi::PageDoc* page = nullptr;
    Orvi::CanvasBitmap* pixels = nullptr;
    Orvi::CanvasLayer layer;
    Orvi::PluginManagerGlueListener plugins;
    Orvi::CapturePage capture;
    Orvi::CanvasBitmap* multiPixels = nullptr;
    Orvi::Multi multi;
    // The multi-user canvas's bitmap with the page drawn from its objects.
    std::vector<uint32_t> drawn;

    Scene() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavel-layer-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        Orvi::System::SetSDKCacheDirectoryPath(root.c_str());
        Orvi::System::SetScreenSize(1080, 1920);
        std::filesystem::create_directories(root + "/app");
        Orvi::String app, dir, path;
        if (!app.Construct((root + "/app").c_str()) || !note.Construct(&app, kSide, kSide))
            std::abort();
        page = note.AppendPage(kSide, kSide);
        if (!page || !dir.Construct() || !page->GetInternalDirectory(&dir)) std::abort();
        std::string internal;
        Orvi::ToUtf8(&dir, internal);
        std::string id;
        Orvi::ToUtf8(page->GetId(), id);
        folder = internal + "/canvas/" + id;
        std::filesystem::create_directories(folder + "/history");
        pixels = GetCanvasBitmap(kSide, kSide, nullptr);
        if (!pixels || !layer.Construct() || !layer.SetBitmap(pixels)) std::abort();
        path.Construct(("/canvas/" + id).c_str());
        layer.SetPageFilePath(&path);
        if (!capture.Construct(&plugins)) std::abort();
        capture.SetCanvasBitmap(0, pixels);
        capture.SetScreenSize(kSide, kSide);
        multiPixels = GetCanvasBitmap(kSide, kSide, nullptr);
        if (!multiPixels || !multi.Construct(&plugins) || !multi.SetBitmap(multiPixels))
            std::abort();
        multi.SetScreenSize(kSide, kSide);
        std::filesystem::remove(folder + "/CACHE_EDIT_TIME.bin");
        if (!multi.SetPageDoc(page, false)) std::abort();
        const auto* px = reinterpret_cast<const uint32_t*>(multiPixels->GetBuffer());
        drawn.assign(px, px + kSide * kSide);
        multi.SetPageDoc(nullptr, false);
    }
    ~Scene() {
        multi.SetPageDoc(nullptr, false);
        multi.SetBitmap(nullptr);
        DeleteCanvasBitmap(multiPixels);
        capture.ClearData();
        layer.SetBitmap(nullptr);
        DeleteCanvasBitmap(pixels);
        note.Close(true);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    if (size && std::fwrite(data, 1, size, fp) != size) std::abort();
    std::fclose(fp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scene one;  // one note for the whole run
    Scene* scene = &one;
    if (size < 1) return 0;
    const size_t stampBytes = std::min<size_t>(data[0] & 0x1F, 16);
    const bool onPageTime = (data[0] & 0x80) != 0;
    const bool captureMode = (data[0] & 0x40) != 0;
    const bool multiMode = !captureMode && (data[0] & 0x20) != 0;
    if (size < 1 + stampBytes) return 0;
    uint8_t stamp[16];
    std::memcpy(stamp, data + 1, stampBytes);
    std::vector<uint8_t> picture(data + 1 + stampBytes, data + size);
    if (onPageTime) {
        const int64_t now = scene->page->GetLastEditedTime();
        std::string root;
        uint8_t key[Orvi::kCacheKeyBytes];
        if (!Orvi::CacheRootOf(scene->page, &root) || !Orvi::CacheKeyOf(root, key)) std::abort();
        std::vector<uint8_t> valid;
        Orvi::PutLe64(&valid, static_cast<uint64_t>(now));
        Orvi::PutLe64(&valid, Orvi::EditTimeSeal(key, now));
        for (size_t i = 0; i < stampBytes; ++i) stamp[i] ^= valid[i];
        const uint64_t seal = Orvi::PictureSeal(key, 0, now, picture.data(), picture.size());
        picture.insert(picture.end(), Orvi::kPictureSealMark,
                       Orvi::kPictureSealMark + sizeof Orvi::kPictureSealMark);
        Orvi::PutLe64(&picture, seal);
    }
    WriteAll(scene->folder + "/CACHE_EDIT_TIME.bin", stamp, stampBytes);
    WriteAll(scene->folder + "/bitmap_0000.bin", picture.data(), picture.size());

    if (captureMode) {
        if (!scene->capture.SetPageDoc(scene->page)) __builtin_trap();
        // Read or drawn, the page leaves a cache stamped with its own time.
        const uint64_t now = static_cast<uint64_t>(scene->page->GetLastEditedTime());
        FILE* fp = std::fopen((scene->folder + "/CACHE_EDIT_TIME.bin").c_str(), "rb");
        if (!fp) __builtin_trap();
        uint8_t kept[17];
        const size_t got = std::fread(kept, 1, sizeof kept, fp);
        std::fclose(fp);
        if (got != 16) __builtin_trap();
        for (size_t i = 0; i < 8; ++i)
            if (kept[i] != static_cast<uint8_t>(now >> (8 * i))) __builtin_trap();
        scene->capture.SetPageDoc(nullptr);
        return 0;
    }
    if (multiMode) {
        // What the files hold, read apart: a picture only when the stamp is valid and it decodes.
        Orvi::CanvasBitmap* decoded = GetCanvasBitmap(kSide, kSide, nullptr);
        if (!decoded) std::abort();
        const bool whole =
            scene->layer.LoadCache(scene->page, false) && scene->layer.LoadBitmap(decoded);
        scene->layer.LoadCache(nullptr, false);
        uint32_t* shown = reinterpret_cast<uint32_t*>(scene->multiPixels->Lock());
        for (int i = 0; i < kSide * kSide; ++i) shown[i] = kMarker;
        cairo_surface_mark_dirty(scene->multiPixels->surface);
        if (!scene->multi.SetPageDoc(scene->page, false)) __builtin_trap();
        const auto* want =
            whole ? reinterpret_cast<const uint32_t*>(decoded->GetBuffer()) : scene->drawn.data();
        if (std::memcmp(shown, want, sizeof(uint32_t) * kSide * kSide) != 0) __builtin_trap();
        scene->multi.SetPageDoc(nullptr, false);
        DeleteCanvasBitmap(decoded);
        return 0;
    }
    uint32_t* px = reinterpret_cast<uint32_t*>(scene->pixels->Lock());
    for (int i = 0; i < kSide * kSide; ++i) px[i] = kMarker;
    cairo_surface_mark_dirty(scene->pixels->surface);
    if (!scene->layer.LoadCache(scene->page, true)) {
        // A refused cache leaves the layer for the redraw, untouched.
        for (int i = 0; i < kSide * kSide; ++i)
            if (px[i] != kMarker) __builtin_trap();
    }
    scene->layer.LoadCache(nullptr, false);
    return 0;
}
