#pragma once

#include <cstdint>

#include "orvi/Export.h"

namespace Orvi {

class String;
struct BitmapBody;
class BitmapFactory;

// The SDK's pixel buffer: a handle on a shared, reference-counted body that holds the pixels,
// their geometry and a table of user data. Bitmaps are made, shared and ended by BitmapFactory;
// a handle is never copied by value (a copy would share the body without counting it).
class ORVI_EXPORT Bitmap {
public:
    enum Format : int32_t {
        FORMAT_ARGB32 = 1,  // one little-endian word 0xAARRGGBB per pixel (B, G, R, A in memory)
        FORMAT_16BIT = 2,
        FORMAT_8BIT = 3,
    };

    Bitmap();
    virtual ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Creates the body with one reference; the arguments are stored as given.
    bool Construct(uint8_t* buffer, int width, int height, int rowBytes, Format format,
                   bool isMutable, bool ownsBuffer);

    int GetWidth() const;
    int GetHeight() const;
    int GetRowBytes() const;
    Format GetFormat() const;
    bool IsMutable() const;
    const uint8_t* GetBuffer() const;
    uint8_t* Lock();
    void Unlock();

    // The pixel at (x, y) with its bytes 0 and 2 exchanged (0xAARRGGBB comes back as 0xAABBGGRR).
    // No range check: callers keep 0 <= x < width and 0 <= y < height.
    int GetPixel(int x, int y) const;

    // Equal for every handle on one body, different between live bodies.
    int GetId() const;
    int GetRefCount() const;
    int GetType() const;

    void SetUserData(const String* key, void* data);
    void* GetUserData(const String* key) const;

    static bool IsSame(const Bitmap* a, const Bitmap* b);
    // One callback for every bitmap, called with the body's address when its last handle goes.
    static void SetReleaseCallback(void (*callback)(void*));

private:
    friend class BitmapFactory;

    BitmapBody* m_impl;
    int32_t m_type;
};

}  // namespace Orvi
