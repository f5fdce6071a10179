#pragma once

#include <memory>

#include "orvi/Export.h"

class QImage;

namespace Orvi {

class CGdiPlusBitmapResourceImpl;

// One picture of a resource tree, decoded and kept for as long as the object lives (or until
// the next Load). Windows construct one per picture, Construct it, Load it and draw the image.
//
// A module is a resource root in Qt's resource system: a picture is the resource
// "<module>/<type>/<name>.<type in small letters>" (":/kavel/PNG/5140.png" is id 5140 of type
// "PNG" in the program's root); a numbered type has no extension. Names and named types match
// without regard to case; a name "#<digits>" is that id. A null module is the program's root,
// and a picture the program does not carry is taken from the engine's copies.
class ORVI_EXPORT CGdiPlusBitmapResource {
public:
    // The program's resource root, searched first for a null module.
    static constexpr const char* kProgramModule = ":/kavel";
    // The engine's copies of its pictures.
    static constexpr const char* kEngineModule = ":/orvi";

    CGdiPlusBitmapResource();
    virtual ~CGdiPlusBitmapResource();
    CGdiPlusBitmapResource(const CGdiPlusBitmapResource&) = delete;
    CGdiPlusBitmapResource& operator=(const CGdiPlusBitmapResource&) = delete;

    // Makes the empty body: E_ALREADY_INIT for a second call (the picture stays),
    // E_OUT_OF_MEMORY when it cannot be made.
    bool Construct();

    // Drops the picture held, then loads the named resource. False (and no picture) without a
    // body, for a null name or type, and when the resource is missing, empty or not an image;
    // no error code is set.
    bool Load(const char16_t* name, const char16_t* type, const char* module);
    bool Load(unsigned id, const char16_t* type, const char* module);
    bool Load(unsigned id, unsigned type, const char* module);

    // The picture loaded (premultiplied ARGB), or null; it stays this object's.
    const QImage* GetGdiplusBitmap() const;
    operator const QImage*() const { return GetGdiplusBitmap(); }

private:
    std::unique_ptr<CGdiPlusBitmapResourceImpl> m_impl;
};

}  // namespace Orvi
