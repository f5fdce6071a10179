#pragma once

// The panels on the engine's container control. ObjectPanelContainer is the base of every panel
// of one container object (photo frames, formulas, dates, voice tags, schedules, image lists):
// it links the note and the manager's two listeners, resizes the container, and declares every
// container operation the panel manager calls with an inert default, so that a leaf overrides
// only what its kind supports and the manager never checks which kind is active.
// ObjectPanelContainerImageList is the panel of an image-list item (an icon picture and a label
// beside check-box cue pictures); the manager replaces the icon and the label through it.
//
// Made by the panel generator, which owns them. UI thread only.

#include <memory>

#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/Geometry.h"
#include "orvi/OrviControlContainer.h"

namespace Orvi {
class Bitmap;
class MotionEvent;
class ObjectContainer;
class PageDoc;
class String;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;

class ObjectPanelContainer : public Orvi::OrviControlContainer, public ObjectPanelBinding {
public:
    ObjectPanelContainer(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainer() override;

    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    bool Construct() override;
    void OnMenuSelected(int itemId) override;
    bool OnTouchEvent(Orvi::MotionEvent* event) override;
    // Only while touch is enabled.
    void Close() override;
    void SetControlObject(Orvi::ObjectContainer* container) override;

    // Resizes the container about its centre; a size that is not finite or not above 0 is
    // refused. The rest are the defaults of a container that supports none of them.
    virtual void setRect(float width, float height);
    using ObjectPanelBinding::setCropRect;
    virtual void setCropRect(float left, float top, float right, float bottom);
    virtual Orvi::RectF getCropRect();
    virtual void setStrokeSize(float size, float pageWidthRatio);
    virtual float getStrokeSize();
    virtual float getStrokeMaxSize();
    virtual float getStrokeMinSize();
    virtual void setStrokeColor(int color);
    virtual int getStrokeColor();
    virtual void setBorderWidth(float width, float pageWidthRatio);
    virtual float getBorderWidth();
    virtual void setBorderColor(int color);
    virtual int getBorderColor();
    virtual void setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch, int borderIndex,
                                float left, float top, float right, float bottom);
    virtual int getImageBorder();
    virtual Orvi::Bitmap* getSketchEffect(Orvi::Bitmap* objectBitmap, int type, int level);
    virtual void setSketchEffect(int type, int level);
    virtual Orvi::Bitmap* getObjectBitmap();
    // The caller keeps icon and label.
    virtual void setImageList(Orvi::Bitmap* icon, Orvi::String* label);
    virtual void setText(Orvi::String* text, int width, float pageWidthRatio);
    virtual Orvi::String* getText();
    // Redraws the control.
    virtual void refresh();
    virtual void changeImage(Orvi::Bitmap* bitmap, int extData);
    virtual void setDate(Orvi::String* part1, Orvi::String* part2, Orvi::String* part3,
                         Orvi::String* part4, int count, Orvi::String* text);
    virtual float getObjectMaskSizeWidth();
    virtual float getObjectMaskSizeHeight();
    virtual void setBorderNone();
    virtual int getBorderType();

    void setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) override;
    void setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) override;

    NoteHelper* getNote() const;
    // The container last bound; null before.
    Orvi::ObjectContainer* getContainerObject() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelContainerImageList : public ObjectPanelContainer {
public:
    ObjectPanelContainerImageList(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelContainerImageList() override;

    void OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y, const Orvi::ObjectBase* object,
                              CTouchState* state) override;
    void OnObjectChanged() override;
    bool Construct() override;
    // Binds the item and finds its icon (a picture that is no cue) and its label (a text box).
    void SetControlObject(Orvi::ObjectContainer* container) override;
    // Replaces the parts found with a non-null icon or label; redraws in any case.
    void setImageList(Orvi::Bitmap* icon, Orvi::String* label) override;

    // The parts found at binding; null when the item has none.
    Orvi::ObjectBase* getIconImage() const;
    Orvi::ObjectBase* getLabelText() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
