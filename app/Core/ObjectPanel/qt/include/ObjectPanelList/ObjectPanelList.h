#pragma once

// The object panel of a selection of two or more page objects of any kinds: the engine's
// multi-object control (in group mode) that reports its menu choices and size changes to the
// panel manager, shows the corner handles only (and moves on an edge handle) while the selection
// holds an object that keeps its proportions, keeps vector shapes right after a move, resize or
// flip, and scales the whole selection to a given size. ObjectPanelListUnsupportedObject is the
// same panel for a single object of a kind without a panel of its own (Type 0).
//
// Made by the panel generator, which owns it. UI thread only.

#include <memory>

#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/Geometry.h"
#include "orvi/OrviControlList.h"

class QWidget;

namespace Orvi {
class ObjectList;
class Bitmap;
class ObjectContainer;
class ObjectStroke;
class PageDoc;
class String;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;

class ObjectPanelList : public Orvi::OrviControlList, public ObjectPanelBinding {
public:
    // canvasWindow: the canvas view, for the pen-size lookups; not owned.
    ObjectPanelList(Orvi::PageDoc* pageDoc, NoteHelper* note, QWidget* canvasWindow);
    ~ObjectPanelList() override;

    void OnCheckTouchPosition(const Orvi::RectF* rect, int x, int y, const Orvi::ObjectBase* object,
                              CTouchState* state) override;
    void OnDrawBorder(QPainter* painter, Orvi::RectF* rect, const Orvi::ObjectBase* object,
                      bool cornersOnly) override;
    void OnFlip(int flags, Orvi::ObjectBase* object) override;
    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    bool Construct() override;
    void OnMenuSelected(int itemId) override;
    void OnObjectChanged() override;
    bool OnTouchEvent(Orvi::MotionEvent* event) override;
    // Only while touch is enabled.
    void Close() override;
    void SetControlObject(Orvi::ObjectList* objects) override;

    void setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) override;
    void setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) override;

    NoteHelper* getNote() const;
    QWidget* getCanvasWindow() const;
    // The objects last given to SetControlObject, in selection order (the panel's own list).
    Orvi::ObjectList* getPanelObjects() const;
    // The union of the objects' rects, remembered; the remembered one without objects.
    Orvi::RectF getListRect();
    // Scales every object about the remembered list rect's centre to width x height, then
    // remembers the new union. Nothing for a size of 0 or less or a remembered rect that does
    // not scale to finite edges.
    void setListRect(int width, int height);
    // 0 without shape images, 2 once a line shape is met, else 1.
    int isIncludeShapeObject() const;
    bool findKeepRatioObject() const;

    // ---- Properties of the selection. Setters change every object the property applies to and
    // end with OnObjectChanged; getters answer from the objects in selection order. Widths come
    // in tenths with the page-width ratio r; getters of widths answer page units.
    void setTextColor(int color);
    int getTextStyle();
    // Adds (or removes) the bits on every text box that lacks (or has) all of them.
    void setTextStyle(int style, bool add);
    float getTextSize();
    // Sizes that are not finite or not above 0 are refused.
    void setTextSize(float size);
    // The first text box's font as the font table names it (as stored when the table has no
    // name for it); null without a text box or font. Not owned.
    Orvi::String* getTextFont();
    // Every text box gets the stored font of the family; a family the table does not hold
    // changes nothing.
    void setTextFont(Orvi::String* family);
    void setTextAlign(int align);
    // Spacings that are not finite or not above 0 are refused.
    void setTextLineSpacing(float spacing, int type);
    float getTextLineSpacing();
    int getTextLineSpacingMode();
    void setFill(int color);
    int getFill();
    void setBorderWidth(float width, float ratio);
    float getBorderWidth();
    void setBorderColor(int color);
    int getBorderColor();
    void setImageBorder(const Orvi::Bitmap* border, Orvi::Rect ninePatch, int index, float left,
                        float top, float right, float bottom);
    int getImageBorder();
    void setBorderNone();
    // The one picture-border kind of the selection's pictures, 0 when they differ.
    int getBorderType();
    float getMinStrokeSize();
    float getMaxStrokeSize();
    float getStrokeSize();
    void setStrokeSize(int size, float ratio);
    // The limits of the pen that drew the stroke, -1 without one.
    float getMinPenSize(const Orvi::ObjectStroke* stroke);
    float getMaxPenSize(const Orvi::ObjectStroke* stroke);
    void setStrokeColor(int color);
    int getStrokeColor();
    // True unless a selected stroke was drawn with a pen other than the magic pen.
    bool isAllTransparentPen();
    void setShapeStrokeSize(Orvi::ObjectBase* shape, int size, float ratio);
    void setShapeStrokeColor(Orvi::ObjectBase* shape, int color);
    void setShapeFillColor(Orvi::ObjectBase* shape, int color);
    void setContainerStrokeSize(float size, float ratio, Orvi::ObjectContainer* container);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelListUnsupportedObject : public ObjectPanelList {
public:
    ObjectPanelListUnsupportedObject(Orvi::PageDoc* pageDoc, NoteHelper* note,
                                     QWidget* canvasWindow);
    ~ObjectPanelListUnsupportedObject() override;
};

}  // namespace ControlCore
