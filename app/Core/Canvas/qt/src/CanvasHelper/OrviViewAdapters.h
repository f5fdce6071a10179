/*
 * Declares one small class per kind of view event, each joining the view's listener interface to a
 * shared base that holds the helper and its body. The view calls the override, which goes through
 * the body to the settings, the guide drawer or the editor's listener table. Most adapters are
 * owned by the body and so need no check that it still exists. The context-menu adapter is owned
 * by its menu instead, and has to be detached before the body goes.
 */
#pragma once

// The adapters a canvas helper registers on its view: each takes one kind of the view's events
// to the editor listener the helper holds for it. They hold the helper and its body, neither
// owned.

#include "orvi/OrviContextMenu.h"
#include "orvi/OrviViewListener.h"

namespace ControlCore {

// Forward declarations are enough for the pointers below, and they avoid a circle: the body's
// header includes this one.
class CanvasHelper;
class CanvasHelperImpl;

// Inherited privately by the adapters, so these pointers stay out of their public interface. It
// has no virtual destructor and must not be used to delete an adapter.
class OrviViewAdapterBase {
public:
    OrviViewAdapterBase(CanvasHelper* helper, CanvasHelperImpl* body)
        : m_helper(helper), m_body(body) {}

protected:
    CanvasHelper* m_helper;
    // Null only in a context-menu adapter after detach; the other adapters use it without a test.
    CanvasHelperImpl* m_body;
};

class OrviViewPostZoomListener : public Orvi::OrviPostZoomEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onPostZoom(int zoomedWidth, int zoomedHeight) override;
};

class OrviViewTouchListener : public Orvi::OrviTouchEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    bool onTouch(QWidget* view, Orvi::MotionEvent* event, int kind) override;
};

class OrviViewPenChangeListener : public Orvi::OrviPenChangeEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    // Taken by value, so the record's own fields stay put while the settings are rewritten.
    void onChanged(Orvi::OrviSettingPenInfo info) override;
};

class OrviViewTextChangeListener : public Orvi::OrviTextChangeEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onChanged(Orvi::OrviSettingTextInfo info, int state) override;
    void onSelectionChanged(int start, int end) override;
    // Required by the interface; the event is ignored.
    void onMoreButtonDown(int kind) override;
    void onFocusChanged(bool focused) override;
};

// Updates the stored remover setting and calls no editor listener.
class OrviViewCutterChangeListener : public Orvi::OrviRemoverChangeEventListener,
                                     OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onChanged(Orvi::OrviSettingRemoverInfo info) override;
};

class OrviViewSelectionChangeListener : public Orvi::OrviSelectionChangeEventListener,
                                        OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onChanged(Orvi::OrviSettingSelectionInfo info) override;
};

class OrviViewReplayListener : public Orvi::OrviReplayEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onProgressChanged(int progress, int value) override;
    void onCompleted() override;
};

// Shares its interface with the pre-draw adapter; two classes are needed because the same onDraw
// must lead to different listener calls.
class OrviViewPostDrawListener : public Orvi::OrviDrawEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onDraw(QPainter* painter, float panX, float panY, float ratio, float frameStartX,
                float frameStartY, Orvi::RectF* rect) override;
};

class OrviViewPreDrawListener : public Orvi::OrviDrawEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onDraw(QPainter* painter, float panX, float panY, float ratio, float frameStartX,
                float frameStartY, Orvi::RectF* rect) override;
};

class OrviViewHyperTextListener : public Orvi::OrviHyperTextEventListener, OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onSelected(Orvi::String* text, int kind, Orvi::ObjectBase* object) override;
};

class OrviViewCanvasCursorPosChangedEventListener : public Orvi::OrviMousePosChangedEventListener,
                                                    OrviViewAdapterBase {
public:
    using OrviViewAdapterBase::OrviViewAdapterBase;
    void onMousePosChanged(unsigned flags, int x, int y) override;
};

// The adapter of one text-box context menu: it lives as long as its menu. It enrols with the
// helper's body, which cuts it off (choices then reach nobody) if the helper goes first.
class OrviControlTextBoxContextMenuEventListener : public Orvi::OrviContextMenuEventListener,
                                                   OrviViewAdapterBase {
public:
    OrviControlTextBoxContextMenuEventListener(CanvasHelper* helper, CanvasHelperImpl* body);
    ~OrviControlTextBoxContextMenuEventListener() override;
    // Not copyable, because the body knows adapters by address: a copy would not be enrolled,
    // detach would miss it, and it would keep a pointer to a body that is gone.
    OrviControlTextBoxContextMenuEventListener(const OrviControlTextBoxContextMenuEventListener&) =
        delete;
    OrviControlTextBoxContextMenuEventListener& operator=(
        const OrviControlTextBoxContextMenuEventListener&) = delete;
    void OnSelected(int itemId) override;
    // The helper is going: forget it.
    void detach();
};

}  // namespace ControlCore
