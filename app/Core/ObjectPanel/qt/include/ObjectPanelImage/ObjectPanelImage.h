#pragma once

// The object panels of one image object: ObjectPanelImage, the base every image panel derives
// from (the engine's image control with the manager's listeners and the picture properties the
// property panes change: borders, crop, sketch effect, size and page order), and
// ObjectPanelImageBasic, the panel of an ordinary picture.
//
// The sketch effects start from a source copy of the object's picture, an immutable snapshot the
// panel takes on demand; the snapshot is also what a preview worker may filter (see
// SketchPreviewSlot). Every operation runs on the UI thread; getObjectBitmap and getSketchEffect
// called from another thread answer null.
//
// Made by the panel generator, which owns it.

#include <memory>
#include <thread>

#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/Geometry.h"
#include "orvi/OrviControlImage.h"

namespace Orvi {
class Bitmap;
class MotionEvent;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class SketchPreviewSlot;

class ObjectPanelImage : public Orvi::OrviControlImage, public ObjectPanelBinding {
public:
    ObjectPanelImage(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelImage() override;

    NoteHelper* getNote() const;
    void setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) override;
    void setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) override;
    // Where the panel publishes its source copy for a preview worker; null stops publishing.
    void setPreviewSlot(std::shared_ptr<SketchPreviewSlot> slot);

    // Engine events.
    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    bool Construct() override;
    void OnMenuSelected(int itemId) override;
    // A pen-up hides the context menu before the engine sees it.
    bool OnTouchEvent(Orvi::MotionEvent* event) override;
    // Only while touch is enabled.
    void Close() override;

    // Replaces the object's picture with a copy of bitmap (the caller keeps it).
    virtual void changeImage(const Orvi::Bitmap* bitmap, int extData) = 0;
    void onDeselect() override = 0;
    // Takes a fresh source copy of the object's picture and returns it: owned by the panel,
    // valid until the next copy or until the panel goes. Null without an object or picture, or
    // off the UI thread. When the copy cannot be made the previous one stays.
    virtual const Orvi::Bitmap* getObjectBitmap();
    virtual void setStrokeSize(float size, float pageWidthRatio);
    virtual float getStrokeSize();
    virtual void setStrokeColor(int colour);
    virtual int getStrokeColor();
    virtual void setFill(int colour);
    virtual int getFill();
    virtual void setImageBorder(const Orvi::Bitmap* border, Orvi::Rect ninePatch, int borderIndex,
                                float left, float top, float right, float bottom);
    virtual int getImageBorder();
    virtual void setBorderWidth(float width, float pageWidthRatio);
    virtual void setBorderColor(int colour);
    // rect: the object's new rect in page units, degrees its rotation. Refused for a rect that is
    // empty, inverted or not finite and without a picture; the crop stays inside the picture.
    virtual void setCropRect(Orvi::RectF rect, float degrees);
    void setCropRect(float left, float top, float right, float bottom, float degrees) override;
    virtual int getObjectCount();
    virtual int getObjectIndex();
    // The effect of type and level applied to the object's current picture: a new bitmap the
    // caller frees with Orvi::BitmapFactory::DestroyBitmap. The first argument is not used.
    virtual Orvi::Bitmap* getSketchEffect(const Orvi::Bitmap* objectBitmap, int type, int level);
    // Type 0 gives the source copy back; others bake the effect of the source copy into the
    // picture. A filter that fails leaves the picture as it is.
    virtual void setSketchEffect(int type, int level);
    // Resizes about the centre; sizes that are not finite or not above 0 are refused.
    virtual void setImageRect(float width, float height);
    virtual void refresh();
    virtual int getMinStrokeSize();
    virtual int getMaxStrokeSize();
    virtual float getObjectWidth();
    virtual float getObjectHeight();
    virtual void setBorderNone();
    virtual int getBorderType();

protected:
    // True on the thread that made the panel; otherwise logs the operation and answers false.
    bool onOwnerThread(const char* operation) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelImageBasic : public ObjectPanelImage {
public:
    ObjectPanelImageBasic(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelImageBasic() override;

    bool Construct() override;
    // Nothing for a null or empty bitmap.
    void changeImage(const Orvi::Bitmap* bitmap, int extData) override;
    void onDeselect() override;
};

}  // namespace ControlCore
