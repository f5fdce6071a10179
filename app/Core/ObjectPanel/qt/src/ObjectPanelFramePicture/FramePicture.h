#pragma once

// What the formula, photo frame and shaped photo frame panels share about the picture they
// replace and filter: the unfiltered source copy (an immutable snapshot, renewed by each
// getObjectBitmap and published for the sketch pane's worker), the effect operations on it, and
// the two ways of cutting a new picture to a frame (by a black mask file, by the shown shape).
//
// UI thread, except that the published snapshot may be read from any thread through its slot.

#include <memory>
#include <new>
#include <thread>

#include "ObjectPanelImage/SketchPreviewSlot.h"

namespace Orvi {
class Bitmap;
class ObjectBase;
class ObjectImage;
class String;
}  // namespace Orvi

namespace ControlCore {

struct BitmapDestroyer {
    void operator()(const Orvi::Bitmap* bitmap) const;
};
using OwnedBitmap = std::unique_ptr<Orvi::Bitmap, BitmapDestroyer>;

class FramePicture {
public:
    // owner: the address the snapshot is published under.
    explicit FramePicture(const void* owner);
    ~FramePicture();
    FramePicture(const FramePicture&) = delete;
    FramePicture& operator=(const FramePicture&) = delete;

    void setSlot(std::shared_ptr<SketchPreviewSlot> slot);
    // True on the thread that made the panel; otherwise logs and answers false.
    bool onOwnerThread(const char* operation) const;

    // Replaces the source copy by a fresh copy of the picture's image and publishes it; the
    // previous copy stays when the new one cannot be made. The copy, or null without one.
    const Orvi::Bitmap* renew(Orvi::ObjectImage* picture);
    const Orvi::Bitmap* source() const { return m_source.get(); }
    // The effect applied to the source copy (a new bitmap for the caller), null without a copy or
    // when the filter fails.
    Orvi::Bitmap* filtered(int type, int level) const;
    // Type and level 0 put the source copy back; others bake the effect of the source copy into
    // the picture. Nothing without a copy or when the filter fails. True when the picture changed.
    bool apply(Orvi::ObjectImage* picture, int type, int level) const;

private:
    const void* m_owner;
    SketchPreviewSlot::Snapshot m_source;
    std::shared_ptr<SketchPreviewSlot> m_slot;
    std::thread::id m_thread = std::this_thread::get_id();
};

// The object as an image, or null for null or an object of another kind.
Orvi::ObjectImage* asImage(Orvi::ObjectBase* object);

// Sets the image's "imageBorder" to the index as decimal text; reads it back as the leading
// decimal number of the text (0 for none, a missing text or one that overflows an int).
void setImageBorderIndex(Orvi::ObjectImage* image, int index);
int getImageBorderIndex(const Orvi::ObjectImage* image);
// Sets a string of the object's extra data.
void setExtraText(Orvi::ObjectBase* object, const char* key, const char* value);

// The photo cut out with the mask file decoded at the photo's size: the photo's pixel where the
// mask is black (blue, green and red 0, alpha not 0), transparent elsewhere. Null, with a log
// line, for a photo that is not 32-bit with rows of at least 4 x width bytes, a mask that cannot
// be decoded, or no memory.
Orvi::Bitmap* cutWithMaskFile(const Orvi::Bitmap* photo, const Orvi::String* maskPath);
// The new picture sampled to the shape's size and cut to it: the picture's pixel where the shape
// is not clear (its alpha above the few units a stored clear pixel may come back with),
// transparent elsewhere. Null, with a log line, for either not
// 32-bit with rows of at least 4 x width bytes, or no memory.
Orvi::Bitmap* cutToShape(const Orvi::Bitmap* picture, const Orvi::Bitmap* shape);

// Runs an operation on a picture; the SDK's decoders may run out of memory by throwing, which
// ends the operation with one log line and the default result.
void logOutOfMemory(const char* operation);
template <class Operation>
auto guardedFrameOperation(const char* name, Operation operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        logOutOfMemory(name);
        return decltype(operation())();
    }
}

}  // namespace ControlCore
