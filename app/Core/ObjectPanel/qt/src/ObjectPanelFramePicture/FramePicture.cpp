/*
 * Holds an unfiltered copy of a picture and derives new pictures from it. renew() takes the copy
 * and publishes it through the slot; filtered() and apply() work from that copy rather than from
 * the picture shown, so effects do not pile up on one another. The free functions below convert
 * extra data and cut 32-bit bitmaps pixel by pixel, checking the layout through readRows() before
 * touching memory. Failures are answered with null or false and leave the earlier copy in place.
 */
#include "ObjectPanelFramePicture/FramePicture.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr int kBytesPerPixel = 4;

// What a cut reads of a bitmap: 32-bit pixels, rows of at least 4 x width bytes.
struct PixelRows {
    // Borrowed from the bitmap, so the bitmap has to outlive this view.
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    size_t rowBytes = 0;

    // There is no bounds check; callers keep x and y inside width and height. Rows may be padded:
    // with 48 bytes a row, pixel (2, 1) lies at 48 + 2 * 4 = 56, even if the picture is only 10
    // pixels wide.
    const uint8_t* at(int x, int y) const {
        return pixels + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * kBytesPerPixel;
    }
};

// Accepts null, so the result of a failed decode can be passed straight in. On false the rows are
// left as they were and must not be used.
bool readRows(const Orvi::Bitmap* bitmap, PixelRows* rows) {
    if (!bitmap || bitmap->GetFormat() != Orvi::Bitmap::FORMAT_ARGB32) return false;
    const int width = bitmap->GetWidth();
    const int height = bitmap->GetHeight();
    const int rowBytes = bitmap->GetRowBytes();
    if (width <= 0 || height <= 0 || rowBytes <= 0 || !bitmap->GetBuffer()) return false;
    // The product is formed in 64 bits because four times a large width overflows an int. A
    // shorter row would let at() read past its end.
    if (static_cast<int64_t>(rowBytes) < static_cast<int64_t>(width) * kBytesPerPixel) return false;
    rows->pixels = bitmap->GetBuffer();
    rows->width = width;
    rows->height = height;
    rows->rowBytes = static_cast<size_t>(rowBytes);
    return true;
}

// A work buffer of width x height pixels, all transparent; null when memory runs out.
std::unique_ptr<uint8_t[]> transparentBuffer(int width, int height) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * kBytesPerPixel;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
    // The zero fill is what makes the outside of a cut transparent: the cutting loops write just
    // the pixels they keep.
    if (buffer) std::memset(buffer.get(), 0, bytes);
    return buffer;
}

// The buffer's rows are expected without padding, exactly width times four bytes, as
// transparentBuffer() lays them out.
Orvi::Bitmap* bitmapFrom(const uint8_t* buffer, int width, int height) {
    return Orvi::BitmapFactory::CreateBitmap(buffer, width, height, width * kBytesPerPixel,
                                             Orvi::Bitmap::FORMAT_ARGB32, true);
}

// Memory order of a pixel: blue, green, red, alpha.
bool isBlackMaskPixel(const uint8_t* p) {
    // The alpha test matters because a clear pixel often has zero colours as well: 0, 0, 0, 255
    // counts as black, while 0, 0, 0, 0 does not. Near black, such as 1, 0, 0, 255, does not count
    // either.
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] != 0;
}

// The note stores pictures set from bitmaps in a lossy form, so the clear outside of a shape may
// come back with an alpha of a few units: the shape is where the alpha is above that.
constexpr uint8_t kShapeAlphaFloor = 8;

bool isShapePixel(const uint8_t* p) {
    // The comparison is strict: alpha 8 is still outside and 9 belongs to the shape.
    return p[3] > kShapeAlphaFloor;
}

}  // namespace

void BitmapDestroyer::operator()(const Orvi::Bitmap* bitmap) const {
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
}

void logOutOfMemory(const char* operation) {
    ORVI_LOG(0, "[CORE] ", "%s: out of memory; the picture stays", operation);
}

FramePicture::FramePicture(const void* owner) : m_owner(owner) {}

// Withdraws the snapshot published under this owner's address, so the slot does not keep offering
// it once the owner is gone.
FramePicture::~FramePicture() {
    if (m_slot) m_slot->clear(m_owner);
}

// The old slot is cleared before it is replaced, or it would go on holding this owner's snapshot.
// An existing copy is published at once, so the slot may be set before or after renew(). A null
// slot ends the publishing.
void FramePicture::setSlot(std::shared_ptr<SketchPreviewSlot> slot) {
    if (m_slot) m_slot->clear(m_owner);
    m_slot = std::move(slot);
    if (m_slot && m_source) m_slot->publish(m_owner, m_source);
}

bool FramePicture::onOwnerThread(const char* operation) const {
    if (std::this_thread::get_id() == m_thread) return true;
    ORVI_LOG(0, "[CORE] ", "%s: called off the UI thread; answered null", operation);
    return false;
}

const Orvi::Bitmap* FramePicture::renew(Orvi::ObjectImage* picture) {
    if (!picture) return nullptr;
    return guardedFrameOperation("getObjectBitmap", [&]() -> const Orvi::Bitmap* {
        Orvi::Bitmap* copy = nullptr;
        // The image is released in the same branch that obtained it, after the copy has been made
        // from it.
        if (const Orvi::Bitmap* current = picture->GetImage()) {
            copy = ObjectUtil::createBackBitmap(current);
            picture->ReleaseImage();
        }
        SketchPreviewSlot::Snapshot snapshot;
        if (copy) {
            // Building the shared pointer can itself run out of memory. Catching that here leads
            // to the fallback below, which returns the last copy; the outer guard would answer
            // null instead.
            try {
                snapshot = SketchPreviewSlot::Snapshot(copy, ObjectUtil::releaseBackBitmap);
            } catch (const std::bad_alloc&) {
                // The shared pointer has released the copy with its deleter.
            }
        }
        if (!snapshot) {
            ORVI_LOG(0, "[CORE] ", "getObjectBitmap: no source copy could be made; kept the last");
            return m_source.get();
        }
        // Assignment drops this object's share of the previous snapshot. A reader that still holds
        // it keeps it alive, and the new pixels live in a separate bitmap.
        m_source = std::move(snapshot);
        if (m_slot) m_slot->publish(m_owner, m_source);
        return m_source.get();
    });
}

Orvi::Bitmap* FramePicture::filtered(int type, int level) const {
    if (!m_source) return nullptr;
    return guardedFrameOperation("getSketchEffect", [&]() -> Orvi::Bitmap* {
        return ImageEffectFilter(m_source.get(), type, level);
    });
}

bool FramePicture::apply(Orvi::ObjectImage* picture, int type, int level) const {
    if (!picture || !m_source) {
        ORVI_LOG(0, "[CORE] ", "setSketchEffect: no source picture; the picture stays");
        return false;
    }
    return guardedFrameOperation("setSketchEffect", [&] {
        // Both values must be 0 for the plain copy; type 0 with another level still goes through
        // the filter.
        if (type == 0 && level == 0) return picture->SetImage(m_source.get());
        // Owned here because SetImage() is given a plain pointer; the filtered bitmap is destroyed
        // on leaving the block, whatever SetImage() answers.
        OwnedBitmap effected(ImageEffectFilter(m_source.get(), type, level));
        if (!effected) {
            // A null picture would remove the object's picture.
            ORVI_LOG(0, "[CORE] ", "setSketchEffect: the filter gave no picture (type=%d,level=%d)",
                     type, level);
            return false;
        }
        return picture->SetImage(effected.get());
    });
}

Orvi::ObjectImage* asImage(Orvi::ObjectBase* object) {
    if (!object || object->GetType() != Orvi::ObjectBase::TYPE_IMAGE) return nullptr;
    // The type check above is what makes this unchecked cast valid.
    return static_cast<Orvi::ObjectImage*>(object);
}

void setExtraText(Orvi::ObjectBase* object, const char* key, const char* value) {
    Orvi::String k, v;
    // Nothing is written unless both strings could be built.
    if (k.Construct(key) && v.Construct(value)) object->SetExtraDataString(&k, &v);
}

void setImageBorderIndex(Orvi::ObjectImage* image, int index) {
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", index);
    Orvi::String value;
    if (value.Construct(text))
        image->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::IMAGE_BORDER), &value);
}

int getImageBorderIndex(const Orvi::ObjectImage* image) {
    const Orvi::String* text =
        image->GetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::IMAGE_BORDER));
    std::string utf8;
    if (!text || Orvi::ToUtf8(text, utf8) != 0) return 0;
    int value = 0;
    // Parsing stops at the first character that is not part of the number and skips no leading
    // space: "12abc" gives 12, while "abc" and " 7" give 0. A number too large for an int reports
    // an error and gives 0 too.
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

Orvi::Bitmap* cutWithMaskFile(const Orvi::Bitmap* photo, const Orvi::String* maskPath) {
    PixelRows source;
    if (!readRows(photo, &source)) {
        ORVI_LOG(0, "[CORE] ", "CreateFrameShapeBitmap: the photo is not a 32-bit picture");
        return nullptr;
    }
    // The mask is requested at the photo's size and checked for it afterwards, so the loop can use
    // one x and y for both pictures without scaling. A null path leaves this empty, and readRows()
    // then refuses it.
    OwnedBitmap decoded(
        maskPath ? Orvi::BitmapFactory::CreateBitmap(maskPath, source.width, source.height)
                 : nullptr);
    PixelRows mask;
    if (!readRows(decoded.get(), &mask) || mask.width != source.width ||
        mask.height != source.height) {
        ORVI_LOG(0, "[CORE] ", "CreateFrameShapeBitmap: the mask picture could not be read");
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> out = transparentBuffer(source.width, source.height);
    if (!out) return nullptr;
    for (int y = 0; y < source.height; ++y) {
        uint8_t* row = out.get() + static_cast<size_t>(y) * source.width * kBytesPerPixel;
        for (int x = 0; x < source.width; ++x)
            if (isBlackMaskPixel(mask.at(x, y)))
                std::memcpy(row + static_cast<size_t>(x) * kBytesPerPixel, source.at(x, y),
                            kBytesPerPixel);
    }
    return bitmapFrom(out.get(), source.width, source.height);
}

// The result has the shape's size. The picture is stretched to it in each direction separately, so
// its proportions are not kept when the two differ.
Orvi::Bitmap* cutToShape(const Orvi::Bitmap* picture, const Orvi::Bitmap* shape) {
    PixelRows source, mask;
    if (!readRows(picture, &source) || !readRows(shape, &mask)) {
        ORVI_LOG(0, "[CORE] ", "createFrameShapeBitmap: a picture is not 32-bit");
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> out = transparentBuffer(mask.width, mask.height);
    if (!out) return nullptr;
    for (int y = 0; y < mask.height; ++y) {
        // Takes the nearest earlier source row: with 100 source rows and 50 shape rows, y = 49
        // reads row 98. As y is below mask.height, the result stays below source.height, and the
        // 64-bit product cannot overflow.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * source.height / mask.height);
        uint8_t* row = out.get() + static_cast<size_t>(y) * mask.width * kBytesPerPixel;
        for (int x = 0; x < mask.width; ++x) {
            if (!isShapePixel(mask.at(x, y))) continue;
            const int sx = static_cast<int>(static_cast<int64_t>(x) * source.width / mask.width);
            std::memcpy(row + static_cast<size_t>(x) * kBytesPerPixel, source.at(sx, sy),
                        kBytesPerPixel);
        }
    }
    return bitmapFrom(out.get(), mask.width, mask.height);
}

}  // namespace ControlCore
