#pragma once

// The panels on the engine's stroke control. ObjectPanelStroke edits one handwritten stroke: its
// pen size, kept within the limits of the pen that drew it (asked of the pen plug-in once, when
// the stroke is bound: a panel serves one stroke, whose pen does not change), its colour (the
// stroke keeps its own alpha) and its size as a box. ObjectPanelStrokePaste sits on the paste
// placeholder the generator makes where the user asked to paste, and only forwards the chosen
// menu item.
//
// Made by the panel generator, which owns them. UI thread only.

#include <memory>

#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/OrviControlStroke.h"

class QWidget;

namespace Orvi {
class MotionEvent;
class ObjectStroke;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;

class ObjectPanelStroke : public Orvi::OrviControlStroke, public ObjectPanelBinding {
public:
    // penWindow: the canvas view, on which the pen limits are asked; not owned.
    ObjectPanelStroke(Orvi::PageDoc* pageDoc, NoteHelper* note, QWidget* penWindow);
    ~ObjectPanelStroke() override;

    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    bool Construct() override;
    void OnMenuSelected(int itemId) override;
    bool OnTouchEvent(Orvi::MotionEvent* event) override;
    // Only while touch is enabled.
    void Close() override;
    // Binds the stroke and asks its pen for its size limits.
    void SetControlObject(Orvi::ObjectStroke* stroke) override;

    // Page units; 0 without a stroke.
    virtual float getStrokeSize();
    // size in tenths, clamped to the pen's limits (a limit that could not be had does not
    // clamp); a size that is not finite or not above 0 is refused. The ratio argument is not
    // used: the panel takes the page-width ratio from its note.
    virtual void setStrokeSize(float size, float pageWidthRatio);
    // ARGB; 0 without a stroke.
    virtual int getStrokeColor();
    // Takes the red, green and blue of the colour; the stroke keeps its alpha.
    virtual void setStrokeColor(int color);
    // Resizes the stroke about its centre; a size that is not finite or not above 0 is refused.
    virtual void setStrokeRect(float width, float height);
    // The pen's smallest and largest size setting (a tenth of the panes' unit); -1 without a
    // stroke or when the pen cannot be asked (no name, no module for it).
    virtual float getMinPenSize();
    virtual float getMaxPenSize();
    // True for a stroke of the magic pen.
    virtual bool isTransperentPen();

    void setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) override;
    void setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelStrokePaste : public Orvi::OrviControlStroke, public ObjectPanelBinding {
public:
    ObjectPanelStrokePaste(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelStrokePaste() override;

    bool Construct() override;
    void OnMenuSelected(int itemId) override;

    void setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) override;
    // The paste panel reports no size.
    void setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
