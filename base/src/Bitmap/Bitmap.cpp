/*
 * Implements a handle on a reference-counted pixel body: several handles may point at one body,
 * and the last one destroyed frees it. Construct makes a new body with a count of one, while the
 * factory also attaches handles directly to a body it has counted up. The accessors read through
 * the body, so handles that share it see the same pixels, id and user data. A process-wide
 * callback, when set, runs before a body is freed.
 */
#include "orvi/Bitmap.h"

#include "Bitmap/BitmapBody.h"
#include "orvi/Fail.h"
#include "orvi/Handle.h"
#include "orvi/PixelMemory.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviBase_Bitmap]:", 0};

std::atomic<void (*)(void*)> g_releaseCallback{nullptr};
std::atomic<int32_t> g_nextId{1};

// The user-data key of a String: its UTF-8 bytes, empty for a String without text.
std::string KeyText(const String* key) {
    const int size = key->GetUTF8Size();
    if (size <= 1) return {};
    // Room for the NUL that GetUTF8Size counts, cut off again below: "ab" gives size 3 and a
    // 2-byte key.
    std::string text(static_cast<size_t>(size), '\0');
    if (!key->GetUTF8(text.data(), size)) return {};
    text.resize(static_cast<size_t>(size) - 1);
    return text;
}

}  // namespace

Bitmap::Bitmap() : m_impl(nullptr), m_type(0) {}

Bitmap::~Bitmap() {
    if (!m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    BitmapBody* body = m_impl;
    m_impl = nullptr;
    // fetch_sub returns the count before the decrement, so 1 marks the last handle.
    if (body->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Must run before the delete: the factory's callback finds its cache entry by this pointer and
    // erases it. Until then a lookup may still meet the entry, but the count of 0 refuses it a
    // share.
    if (auto callback = g_releaseCallback.load(std::memory_order_acquire)) callback(body);
    if (body->ownsBuffer) DeletePixels(body->buffer);
    delete body;
}

// Stores the buffer pointer without copying the pixels. With ownsBuffer the body takes the buffer
// over only when this returns true; after false the caller still owns it.
bool Bitmap::Construct(uint8_t* buffer, int width, int height, int rowBytes, Format format,
                       bool isMutable, bool ownsBuffer) {
    if (!ORVI_CONSTRUCT_BODY(m_impl, kFail)) return false;
    BitmapBody* body = m_impl;
    body->owner = this;
    body->width = width;
    body->height = height;
    body->rowBytes = rowBytes;
    body->buffer = buffer;
    body->format = format;
    body->isMutable = isMutable;
    body->ownsBuffer = ownsBuffer;
    // Ids stay positive and distinct among live bodies; 0 is left for "no bitmap".
    int32_t id = g_nextId.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFF;
    body->id = id ? id : 1;
    return true;
}

int Bitmap::GetWidth() const {
    ORVI_BODY_OR(0, kFail);
    return m_impl->width;
}

int Bitmap::GetHeight() const {
    ORVI_BODY_OR(0, kFail);
    return m_impl->height;
}

int Bitmap::GetRowBytes() const {
    ORVI_BODY_OR(0, kFail);
    return m_impl->rowBytes;
}

Bitmap::Format Bitmap::GetFormat() const {
    ORVI_BODY_OR(Format{}, kFail);
    return m_impl->format;
}

bool Bitmap::IsMutable() const {
    ORVI_BODY_OR(false, kFail);
    return m_impl->isMutable;
}

const uint8_t* Bitmap::GetBuffer() const {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->buffer;
}

uint8_t* Bitmap::Lock() {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->buffer;
}

void Bitmap::Unlock() {}

int Bitmap::GetPixel(int x, int y) const {
    ORVI_BODY_OR(0, kFail);
    const uint8_t* row = m_impl->buffer + static_cast<ptrdiff_t>(y) * m_impl->rowBytes;
    uint32_t v = 0;
    switch (m_impl->format) {
        case FORMAT_ARGB32: {
            const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 4;
            v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            break;
        }
        case FORMAT_16BIT: {
            const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 2;
            v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            break;
        }
        case FORMAT_8BIT:
            v = row[x];
            break;
        default:
            return 0;
    }
    // Swaps bytes 0 and 2 and keeps the others: ARGB32 bytes 11 22 33 44 load as 0x44332211 and
    // return as 0x44112233. The narrower formats pass through the same swap, so an 8-bit 0x7F
    // returns as 0x7F0000.
    const uint32_t swapped = (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu);
    return static_cast<int>(swapped);
}

int Bitmap::GetId() const {
    ORVI_BODY_OR(0, kFail);
    return m_impl->id;
}

int Bitmap::GetRefCount() const {
    ORVI_BODY_OR(0, kFail);
    return m_impl->refCount.load(std::memory_order_acquire);
}

int Bitmap::GetType() const {
    return m_type;
}

void Bitmap::SetUserData(const String* key, void* data) {
    if (!m_impl) {
        ORVI_FAIL(kFail, E_INVALID_STATE);
        return;
    }
    if (!key) {
        ORVI_FAIL(kFail, E_INVALID_ARG);
        return;
    }
    try {
        // An existing key is overwritten. The pointer is only stored; freeing the body does not
        // free what it points to.
        m_impl->userData[KeyText(key)] = data;
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

void* Bitmap::GetUserData(const String* key) const {
    ORVI_BODY_OR(nullptr, kFail);
    if (!key) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    std::map<std::string, void*>::const_iterator it;
    try {
        it = m_impl->userData.find(KeyText(key));
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    }
    // A stored null also returns null, but without this error code.
    if (it == m_impl->userData.end()) return ORVI_FAIL_AS(nullptr, kFail, E_DATA_NOT_FOUND);
    return it->second;
}

bool Bitmap::IsSame(const Bitmap* a, const Bitmap* b) {
    if (a == b) {
        if (!a) return true;
        // A mutable bitmap may change under its holder, so it is never "the same" as itself.
        return a->m_impl && !a->m_impl->isMutable;
    }
    if (!a || !b) return false;
    // Two handles without a body are not the same, although both pointers are null.
    return a->m_impl && a->m_impl == b->m_impl;
}

void Bitmap::SetReleaseCallback(void (*callback)(void*)) {
    // There is one slot, so a new callback replaces the previous one and null turns it off.
    g_releaseCallback.store(callback, std::memory_order_release);
}

}  // namespace Orvi
