#include "orvi/BitmapFactory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Bitmap/BitmapBody.h"
#include "BitmapFactoryInternal/BitmapFactoryInternal.h"
#include "orvi/Fail.h"
#include "orvi/Image.h"
#include "orvi/Log.h"
#include "orvi/Mutex.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

namespace bfi = BitmapFactoryInternal;

constexpr FailSite kFail{"[OrviBase_BitmapFactory]:", 0};

#define FACTORY_START(name) ORVI_LOG(1, kFail.prefix, ">>> " name "() Start")
#define FACTORY_END(name) ORVI_LOG(1, kFail.prefix, "<<< " name "() End")

// The file a cached body was decoded from, as it was then. A load whose file no longer matches
// decodes again, so a rewritten file never comes back as its old picture.
struct FileStamp {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp& o) const {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
               modifiedNs == o.modifiedNs;
    }
};

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.valid = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

struct CacheEntry {
    BitmapBody* body;
    FileStamp stamp;
};

// The process-wide cache and its recursive lock; both live as long as the process.
std::map<std::string, CacheEntry>& Cache() {
    static auto* cache = new std::map<std::string, CacheEntry>;
    return *cache;
}

// Counts the saves that dropped a path from the cache, under the cache's lock: a load that
// decoded while a save rewrote its file caches nothing, whatever the file's stamp says then.
uint64_t& SavesCounted() {
    static uint64_t saves = 0;
    return saves;
}

Mutex& CacheLock() {
    static Mutex* lock = [] {
        auto* m = new Mutex;
        m->Construct();
        return m;
    }();
    return *lock;
}

struct CacheGuard {
    CacheGuard() { CacheLock().Lock(); }
    ~CacheGuard() { CacheLock().Unlock(); }
    CacheGuard(const CacheGuard&) = delete;
    CacheGuard& operator=(const CacheGuard&) = delete;
};

// The release callback: a body whose last handle went leaves the cache.
void EvictBody(void* released) {
    CacheGuard guard;
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->second.body == released) {
            cache.erase(it);
            return;
        }
    }
}

// A share of a body that may be on its way out: counts up only while another handle holds it.
bool TryAddReference(BitmapBody* body) {
    int32_t count = body->refCount.load(std::memory_order_acquire);
    while (count > 0) {
        if (body->refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

// A new handle that owns a new buffer.
Bitmap* MakeOwning(std::unique_ptr<uint8_t[]> buffer, int width, int height, int rowBytes,
                   Bitmap::Format format, bool isMutable) {
    std::unique_ptr<Bitmap> bitmap(new (std::nothrow) Bitmap);
    if (!bitmap) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    if (!bitmap->Construct(buffer.get(), width, height, rowBytes, format, isMutable, true))
        return nullptr;
    buffer.release();
    return bitmap.release();
}

size_t BufferBytes(const BitmapBody* body) {
    if (body->rowBytes <= 0 || body->height <= 0) return 0;
    return size_t(body->rowBytes) * size_t(body->height);
}

// What a copy of a body needs: its rowBytes x height bytes, and at least room for every pixel
// when its rows are shorter than their pixels (a caller's odd geometry), so that moving or
// reading any pixel of the copy stays inside it.
size_t RoomBytes(const BitmapBody* body) {
    size_t room = BufferBytes(body);
    if (body->width > 0 && body->height > 0)
        room = std::max(
            room, size_t(body->width) * size_t(body->height) * size_t(BytesPerPixel(body->format)));
    return room;
}

// No copy is larger than the biggest picture a reader accepts.
constexpr size_t kMaxCopyBytes = size_t(bfi::kMaxPixels) * 4;

// A copy of the body's rowBytes x height bytes in RoomBytes, zero past them; null when it
// cannot be allocated.
std::unique_ptr<uint8_t[]> CopyBody(const BitmapBody* body) {
    const size_t bytes = BufferBytes(body), room = RoomBytes(body);
    if (room > kMaxCopyBytes) return nullptr;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[room ? room : 1]);
    if (!copy) return copy;
    if (bytes) std::memcpy(copy.get(), body->buffer, bytes);
    if (room > bytes) std::memset(copy.get() + bytes, 0, room - bytes);
    return copy;
}

// Moves pixel (sx, sy) of `src` to (dx, dy) of `dst`, `bpp` bytes each.
inline void MovePixel(const uint8_t* src, int srcRowBytes, int sx, int sy, uint8_t* dst,
                      int dstRowBytes, int dx, int dy, int bpp) {
    std::memcpy(dst + size_t(dy) * size_t(dstRowBytes) + size_t(dx) * size_t(bpp),
                src + size_t(sy) * size_t(srcRowBytes) + size_t(sx) * size_t(bpp), size_t(bpp));
}

// The 180-degree turn (both mirrors) of src into dst of the same geometry.
void TurnHalf(const BitmapBody* b, uint8_t* dst, int bpp) {
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            MovePixel(b->buffer, b->rowBytes, x, y, dst, b->rowBytes, b->width - 1 - x,
                      b->height - 1 - y, bpp);
}

}  // namespace

Bitmap* BitmapFactory::CreateBitmap(const uint8_t* buffer, int width, int height, int rowBytes,
                                    Bitmap::Format format, bool isMutable) {
    FACTORY_START("CreateBitmap3");
    if (!buffer || width <= 0 || height <= 0 || rowBytes <= 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    // The caller's buffer holds rowBytes x height bytes; that is what is copied (width x height
    // x 4 for every ARGB32 caller). Rows shorter than their pixels still get room for
    // width x height pixels (zero past the copy), so that reading every pixel stays inside.
    const size_t bytes = size_t(rowBytes) * size_t(height);
    const size_t room =
        std::max(bytes, size_t(width) * size_t(height) * size_t(BytesPerPixel(format)));
    if (room > size_t(bfi::kMaxPixels) * 4) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[room]);
    if (!copy) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    std::memcpy(copy.get(), buffer, bytes);
    if (room > bytes) std::memset(copy.get() + bytes, 0, room - bytes);
    Bitmap* bitmap = MakeOwning(std::move(copy), width, height, rowBytes, format, isMutable);
    if (bitmap) FACTORY_END("CreateBitmap3");
    return bitmap;
}

Bitmap* BitmapFactory::CreateBitmap(const String* path) {
    FACTORY_START("CreateBitmap1");
    std::string key;
    if (const uint32_t code = ToUtf8(path, key)) return ORVI_FAIL_AS(nullptr, kFail, code);
    const FileStamp stamp = StampOf(key);
    // A share of the body cached for the unchanged file, or null.
    const auto shareCached = [&]() -> Bitmap* {
        auto& cache = Cache();
        auto hit = cache.find(key);
        if (hit == cache.end() || !(hit->second.stamp == stamp)) return nullptr;
        std::unique_ptr<Bitmap> shared(new (std::nothrow) Bitmap);
        if (!shared || !TryAddReference(hit->second.body)) return nullptr;
        shared->m_impl = hit->second.body;
        return shared.release();
    };
    uint64_t savesBefore = 0;
    {
        CacheGuard guard;
        if (Bitmap* shared = shareCached()) {
            FACTORY_END("CreateBitmap1");
            return shared;
        }
        savesBefore = SavesCounted();
    }

    // Decoded without the cache's lock, so that loads of different files run side by side.
    const int codec = Image::GetCodecType(path);
    const bfi::PathReader reader = bfi::PathReaderFor(codec);
    if (!reader) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    int width = 0, height = 0, rowBytes = 0;
    std::unique_ptr<uint8_t[]> pixels(reader(path, &width, &height, &rowBytes));
    if (!pixels) return nullptr;
    // JPEG, GIF and WBMP readers give opaque pixels only, which premultiplying leaves as they are.
    const bool opaque = codec == Image::CODEC_JPEG || codec == Image::CODEC_GIF ||
                        codec == Image::CODEC_WBMP ||
                        bfi::Premultiply(pixels.get(), size_t(rowBytes) * size_t(height));
    Bitmap* bitmap =
        MakeOwning(std::move(pixels), width, height, rowBytes, Bitmap::FORMAT_ARGB32, false);
    if (!bitmap) return nullptr;
    bitmap->m_impl->opaque = opaque;
    CacheGuard guard;
    // A load of the same file that finished first is shared instead, so that one file keeps one
    // body.
    if (Bitmap* shared = shareCached()) {
        DestroyBitmap(bitmap);
        FACTORY_END("CreateBitmap1");
        return shared;
    }
    // A save during the decode may have rewritten the file under it: what was read is not kept.
    if (SavesCounted() != savesBefore) {
        FACTORY_END("CreateBitmap1");
        return bitmap;
    }
    try {
        Cache()[key] = CacheEntry{bitmap->m_impl, stamp};
    } catch (const std::bad_alloc&) {
        // Not cached: the bitmap itself is fine.
    }
    Bitmap::SetReleaseCallback(EvictBody);
    FACTORY_END("CreateBitmap1");
    return bitmap;
}

Bitmap* BitmapFactory::CreateBitmap(const String* path, int width, int height) {
    FACTORY_START("CreateBitmap2");
    if (!path || width <= 0 || height <= 0) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    const int codec = Image::GetCodecType(path);
    const bfi::PathReader reader = codec == Image::CODEC_RAW ? nullptr : bfi::PathReaderFor(codec);
    if (!reader) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    int sw = 0, sh = 0, srb = 0;
    std::unique_ptr<uint8_t[]> source(reader(path, &sw, &sh, &srb));
    if (!source) return nullptr;
    if (sw <= 0) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_DATA);
    std::unique_ptr<uint8_t[]> out(bfi::AllocPixels(width, height));
    if (!out) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    bfi::SampleNearest(source.get(), sw, sh, out.get(), width, height);
    source.reset();
    const bool opaque = bfi::Premultiply(out.get(), size_t(width) * size_t(height) * 4);
    Bitmap* bitmap =
        MakeOwning(std::move(out), width, height, width * (srb / sw), Bitmap::FORMAT_ARGB32, false);
    if (!bitmap) return nullptr;
    bitmap->m_impl->opaque = opaque;
    FACTORY_END("CreateBitmap2");
    return bitmap;
}

Bitmap* BitmapFactory::CreateClone(const Bitmap* source) {
    FACTORY_START("CreateClone");
    if (!source || !source->m_impl) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    BitmapBody* body = source->m_impl;
    if (!body->isMutable && body->ownsBuffer) {
        std::unique_ptr<Bitmap> shared(new (std::nothrow) Bitmap);
        if (!shared) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
        body->refCount.fetch_add(1, std::memory_order_acq_rel);
        shared->m_impl = body;
        FACTORY_END("CreateClone");
        return shared.release();
    }
    auto copy = CopyBody(body);
    if (!copy) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    Bitmap* bitmap = MakeOwning(std::move(copy), body->width, body->height, body->rowBytes,
                                body->format, body->isMutable);
    if (!bitmap) return nullptr;
    bitmap->m_impl->opaque = body->opaque && !body->isMutable;
    FACTORY_END("CreateClone");
    return bitmap;
}

Bitmap* BitmapFactory::CreateMutableClone(const Bitmap* source) {
    FACTORY_START("CreateMutableClone");
    if (!source || !source->m_impl) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    const BitmapBody* body = source->m_impl;
    auto copy = CopyBody(body);
    if (!copy) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    Bitmap* bitmap =
        MakeOwning(std::move(copy), body->width, body->height, body->rowBytes, body->format, true);
    if (bitmap) FACTORY_END("CreateMutableClone");
    return bitmap;
}

Bitmap* BitmapFactory::CreateRotatedBitmap(const Bitmap* source, int degree) {
    FACTORY_START("CreateRotatedBitmap");
    if (!source) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "original is null.");
    const int angle = degree % 360;
    if (angle % 90 != 0)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "rotation[%d] is invalid.", angle);
    if (angle == 0) return CreateClone(source);
    if (!source->m_impl) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "m is null.");
    const BitmapBody* b = source->m_impl;
    const int bpp = BytesPerPixel(b->format);
    const bool quarter = angle == 90 || angle == -270 || angle == 270 || angle == -90;

    // A quarter turn swaps the sides; its rows are (source height x bytes per pixel) long.
    const int outWidth = quarter ? b->height : b->width;
    const int outHeight = quarter ? b->width : b->height;
    const int outRowBytes = quarter ? b->height * bpp : b->rowBytes;
    size_t bytes = RoomBytes(b);
    if (quarter) bytes = std::max(bytes, size_t(outRowBytes) * size_t(outHeight));
    if (bytes > kMaxCopyBytes) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
    if (!out) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    std::memset(out.get(), 0, bytes);
    if (bpp > 0) {
        if (angle == 90 || angle == -270) {
            for (int y = 0; y < b->height; ++y)
                for (int x = 0; x < b->width; ++x)
                    MovePixel(b->buffer, b->rowBytes, x, y, out.get(), outRowBytes,
                              b->height - 1 - y, x, bpp);
        } else if (angle == 270 || angle == -90) {
            for (int y = 0; y < b->height; ++y)
                for (int x = 0; x < b->width; ++x)
                    MovePixel(b->buffer, b->rowBytes, x, y, out.get(), outRowBytes, y,
                              b->width - 1 - x, bpp);
        } else {
            std::memcpy(out.get(), b->buffer, BufferBytes(b));
            TurnHalf(b, out.get(), bpp);
        }
    }
    Bitmap* bitmap = MakeOwning(std::move(out), outWidth, outHeight, outRowBytes, b->format, false);
    if (!bitmap) return nullptr;
    bitmap->m_impl->opaque = b->opaque && !b->isMutable && bpp > 0;
    FACTORY_END("CreateRotatedBitmap");
    return bitmap;
}

Bitmap* BitmapFactory::CreateFlippedBitmap(const Bitmap* source, bool horizontal, bool vertical) {
    FACTORY_START("CreateFlippedBitmap");
    if (!source) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "original is null.");
    if (!source->m_impl) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    const BitmapBody* b = source->m_impl;
    const int bpp = BytesPerPixel(b->format);
    auto out = CopyBody(b);
    if (!out) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    if (bpp > 0 && horizontal && vertical) {
        TurnHalf(b, out.get(), bpp);
    } else if (bpp > 0 && horizontal) {
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x)
                MovePixel(b->buffer, b->rowBytes, x, y, out.get(), b->rowBytes, b->width - 1 - x, y,
                          bpp);
    } else if (vertical) {
        const size_t row = size_t(b->rowBytes);
        for (int y = 0; y < b->height; ++y)
            std::memcpy(out.get() + size_t(b->height - 1 - y) * row, b->buffer + size_t(y) * row,
                        row);
    }
    std::unique_ptr<Bitmap> bitmap(new (std::nothrow) Bitmap);
    if (!bitmap) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "m is null.");
    if (!bitmap->Construct(out.get(), b->width, b->height, b->rowBytes, b->format, false, true))
        return nullptr;
    out.release();
    bitmap->m_impl->opaque = b->opaque && !b->isMutable;
    FACTORY_END("CreateFlippedBitmap");
    return bitmap.release();
}

namespace {

// SaveBitmap over a body; with shown, a ".kvi" write also hands back what reading the file gives.
bool SaveBody(const BitmapBody* b, const String* path, int quality,
              std::unique_ptr<uint8_t[]>* shown) {
    std::string text;
    if (const uint32_t code = ToUtf8(path, text)) return ORVI_FAIL(kFail, code);

    // The extension is the last non-empty piece between dots.
    std::string extension;
    for (size_t begin = 0; begin <= text.size();) {
        const size_t dot = std::min(text.find('.', begin), text.size());
        if (dot > begin) extension = text.substr(begin, dot - begin);
        begin = dot + 1;
    }
    if (extension.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    if (!b) return false;
    if (b->width == 0) return false;
    // The writers read 4-byte pixels, rowBytes apart.
    if (b->format != Bitmap::FORMAT_ARGB32 || b->width < 0 || b->height <= 0 ||
        int64_t(b->rowBytes) < int64_t(b->width) * 4)
        return ORVI_FAIL(kFail, E_INVALID_ARG);

    enum class Writer { Png, Jpeg, Bmp, Gif, Raw, Tovric, None };
    Writer writer = Writer::None;
    if (extension == "png" || extension == "PNG")
        writer = Writer::Png;
    else if (extension == "jpg" || extension == "JPG" || extension == "jpeg" || extension == "JPEG")
        writer = Writer::Jpeg;
    else if (extension == "bmp" || extension == "BMP")
        writer = Writer::Bmp;
    else if (extension == "gif" || extension == "GIF")
        writer = Writer::Gif;
    else if (extension == "raw")
        writer = Writer::Raw;
    else if (extension == "kvi" || extension == "KVI")
        writer = Writer::Tovric;
    if (writer == Writer::None) {
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "BitmapFactory::SaveBitmap - invalid file format [%s]\n",
                         extension.c_str());
    }

    // The writers take straight (not premultiplied) colour. The bitmap's own pixels may be shared
    // with other holders and threads, so the writers convert row copies and never touch them.
    const uint8_t* pixels = b->buffer;
    const bool premultiplied = !(b->opaque && !b->isMutable);
    const int rowBytes = b->rowBytes;
    const int bitsPerPixel = rowBytes / b->width * 8;

    bool result = false;
    switch (writer) {
        case Writer::Png:
            result = bfi::write_png_argb(path, pixels, b->width, b->height, rowBytes, bitsPerPixel,
                                         premultiplied);
            break;
        case Writer::Jpeg:
            result = bfi::write_jpeg_argb(path, pixels, b->width, b->height, quality, rowBytes,
                                          premultiplied);
            break;
        case Writer::Bmp:
            result = bfi::write_bmp_argb(path, pixels, b->width, b->height, rowBytes, bitsPerPixel,
                                         premultiplied);
            break;
        case Writer::Gif:
            result =
                bfi::write_gif_argb(path, pixels, b->width, b->height, rowBytes, premultiplied);
            break;
        case Writer::Raw:
            result = bfi::write_raw_argb(path, pixels, b->width, b->height, rowBytes, bitsPerPixel,
                                         premultiplied);
            break;
        case Writer::Tovric:
            result = bfi::write_tovric_argb(path, pixels, b->width, b->height, rowBytes,
                                            premultiplied, shown);
            break;
        case Writer::None:
            break;
    }
    {
        // The file changed: a later load of the path decodes it again.
        CacheGuard guard;
        Cache().erase(text);
        ++SavesCounted();
    }
    return result;
}

}  // namespace

bool BitmapFactory::SaveBitmap(const Bitmap* bitmap, const String* path, int quality) {
    FACTORY_START("SaveBitmap");
    if (!bitmap) return ORVI_FAIL(kFail, E_INVALID_ARG);
    const bool result = SaveBody(bitmap->m_impl, path, quality, nullptr);
    if (result) FACTORY_END("SaveBitmap");
    return result;
}

Bitmap* BitmapFactory::SaveAndReloadBitmap(const Bitmap* bitmap, const String* path, int quality) {
    FACTORY_START("SaveAndReloadBitmap");
    if (!bitmap) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    std::unique_ptr<uint8_t[]> shown;
    if (!SaveBody(bitmap->m_impl, path, quality, &shown)) return nullptr;
    // Formats whose writer cannot hand back what a read gives are read back.
    if (!shown) return CreateBitmap(path);
    // The reader's steps after decoding: premultiplied, opaque when every alpha is 255.
    const int width = bitmap->m_impl->width, height = bitmap->m_impl->height;
    const bool opaque = bfi::Premultiply(shown.get(), size_t(width) * 4 * size_t(height));
    Bitmap* out =
        MakeOwning(std::move(shown), width, height, width * 4, Bitmap::FORMAT_ARGB32, false);
    if (!out) return nullptr;
    out->m_impl->opaque = opaque;
    FACTORY_END("SaveAndReloadBitmap");
    return out;
}

void BitmapFactory::DestroyBitmap(const Bitmap* bitmap) {
    FACTORY_START("DestroyBitmap");
    CacheGuard guard;
    if (bitmap && bitmap->m_impl) {
        BitmapBody* body = bitmap->m_impl;
        auto& cache = Cache();
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->second.body == body) {
                if (body->refCount.load(std::memory_order_acquire) < 2) cache.erase(it);
                break;
            }
        }
    }
    FACTORY_END("DestroyBitmap");
    delete bitmap;
}

}  // namespace Orvi
