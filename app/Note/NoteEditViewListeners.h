#pragma once

// The editor's listener bridges: small objects that hold the owning editor view and turn the
// note editing core's, the canvas's and the object layer's callbacks into the view's messages
// or into direct calls on its records. The binding record holds them with the object layer of
// the note; the view fills it when it binds its note and empties it, in reverse order, when it
// closes. Also the page grid drawn after every canvas paint. UI thread only, but for the
// post-zoom bridge, which may be called from another thread and then only posts.

#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <thread>

#include "CanvasHelper/CanvasHelperListener.h"
#include "CanvasHelper/CanvasListenerRegistration.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectListener.h"
#include "PageIndexManager/PageIndexManager.h"

class CNoteEditView;
class INoteObjectPanelSlot;
class CPageIndexView;
class QPainter;

namespace Orvi {
class List;
class OrviContextMenu;
}  // namespace Orvi

namespace ControlCore {
class ObjectControlListener;
class ObjectManager;
}  // namespace ControlCore

// The page grid's dots: the lattice every 18 page units, on the lines every gridSize units.
struct EditorGridGeometry {
    float panX = 0;
    float panY = 0;
    float zoom = 1;
    float frameStartX = 0;
    float frameStartY = 0;
    int pageWidth = 0;
    int pageHeight = 0;
};
// RGB(0, 0, 186), opaque.
inline constexpr unsigned kEditorGridColour = 0xFF0000BAu;
// Draws the dots within the dirty rectangle (the painter's whole device when null). A grid size
// below 1 once truncated, a zoom not finite or 0 or less, or a geometry outside int draws
// nothing. Pixels are set straight into a painted QImage when the painter allows it, else by
// 2 x 2 fillRects; nothing is allocated.
void DrawEditorGridDots(QPainter& painter, float gridSize, const EditorGridGeometry& geometry,
                        const QRect* dirty);

// The offsets the bookmark-tab hit test adds to a touch point: the view's outer size less the
// zoomed page, halved and truncated; the vertical one is 0 when not positive.
struct TabHitOffsets {
    int x = 0;
    int y = 0;
};
TabHitOffsets ComputeTabHitOffsets(int outerWidth, int outerHeight, int pageWidth, int pageHeight,
                                   float zoom);
// A touch coordinate as an int: false for one that is not finite or outside int.
bool TouchCoordinate(float value, int* out);

class CanvasHelperPostZoomListenerImpl
    : public ControlCore::CanvasHelperListener::CanvasHelperPostZoomListener {
public:
    explicit CanvasHelperPostZoomListenerImpl(CNoteEditView* view);
    void onPostZoom(int zoomedWidth, int zoomedHeight) override;

private:
    QPointer<CNoteEditView> m_view;
    std::thread::id m_uiThread;
};

class CanvasHelperTouchListenerImpl
    : public ControlCore::CanvasHelperListener::CanvasHelperTouchListener {
public:
    explicit CanvasHelperTouchListenerImpl(CNoteEditView* view) : m_view(view) {}
    void onTouch(QWidget* window, Orvi::MotionEvent* event, int kind) override;

private:
    void OnTextModeClick(Orvi::MotionEvent* event, int kind, int x, int y);
    CNoteEditView* m_view;
};

class PageHistoryListenerImpl : public ControlCore::NoteListener::PageHistoryListener {
public:
    explicit PageHistoryListenerImpl(CNoteEditView* view) : m_view(view) {}
    void onCommit() override;
    void onUndo() override;
    void onRedo() override;

private:
    CNoteEditView* m_view;
};

class ScreenRectListenerImpl : public ControlCore::ObjectListener::OnScreenRectListener {
public:
    explicit ScreenRectListenerImpl(CNoteEditView* view) : m_view(view) {}
    Orvi::Rect getScreenRect() override;

private:
    CNoteEditView* m_view;
};

class ClearClipboardListenerImpl : public ControlCore::ObjectListener::OnClearClipboardListener {
public:
    explicit ClearClipboardListenerImpl(CNoteEditView* view) : m_view(view) {}
    void clearClipboard() override;

private:
    CNoteEditView* m_view;
};

class CCanvasDrawListenerImpl : public ControlCore::CanvasHelperListener::CanvasHelperDrawListener {
public:
    explicit CCanvasDrawListenerImpl(CNoteEditView* view) : m_view(view) {}
    void onPostDraw(QPainter* painter, float panX, float panY, float ratio, float frameStartX,
                    float frameStartY, Orvi::RectF* rect) override;
    void onPreDraw(QPainter*, float, float, float, float, float, Orvi::RectF*) override {}
    float gridSize = 0;

private:
    void DrawGrid(QPainter* painter, float panX, float panY, float ratio, float frameStartX,
                  float frameStartY, Orvi::RectF* rect);

    CNoteEditView* m_view;
};

class NoteUpdateListenerImpl : public ControlCore::NoteListener::NoteUpdateListener {
public:
    explicit NoteUpdateListenerImpl(CNoteEditView* view) : m_view(view) {}
    void onChangedPage(int pageIndex, const QString& pageId) override;

private:
    CNoteEditView* m_view;
};

class CanvasHelperReplayListenerImpl
    : public ControlCore::CanvasHelperListener::CanvasHelperReplayListener {
public:
    explicit CanvasHelperReplayListenerImpl(CNoteEditView* view) : m_view(view) {}
    void onReplayProgress(int, int) override {}
    void onReplayCompleted() override;

private:
    CNoteEditView* m_view;
};

class CanvasHelperCursorPosChangedEventListenerImpl
    : public ControlCore::CanvasHelperListener::CanvasHelperCursorPosChangedEventListener {
public:
    explicit CanvasHelperCursorPosChangedEventListenerImpl(CNoteEditView* view) : m_view(view) {}
    ~CanvasHelperCursorPosChangedEventListenerImpl() override;
    void onCursorPosChanged(unsigned flags, int x, int y) override;

private:
    void EndHover();
    CNoteEditView* m_view;
};

class ObjectEventInterfaceImpl : public ControlCore::ObjectListener::ObjectEventInterface {
public:
    explicit ObjectEventInterfaceImpl(CNoteEditView* view) : m_view(view) {}
    void onObjectEvent(int code, int argument, void* data) override;

private:
    CNoteEditView* m_view;
};

// The text box's changes on the canvas: its state, focus and selection.
class CanvasHelperTextChangeListenerImpl
    : public ControlCore::CanvasHelperListener::CanvasHelperTextChangeListener {
public:
    explicit CanvasHelperTextChangeListenerImpl(CNoteEditView* view) : m_view(view) {}
    void onChanged(int state) override;
    void onTextChanged(QString) override {}
    void onFocusChanged(bool gainFocus) override;
    void onSelectionChanged(int start, int end) override;

private:
    CNoteEditView* m_view;
};

// The text box menu's choices.
class CanvasHelperTextMenuListenerImpl
    : public ControlCore::CanvasHelperListener::
          CanvasHelperTextObjectEditableContextMenuSelectionListener {
public:
    explicit CanvasHelperTextMenuListenerImpl(CNoteEditView* view) : m_view(view) {}
    void onItemSelected(int itemId) override;

private:
    CNoteEditView* m_view;
};

// The bookmark tabs' listener: page offsets and moves by page id.
class CPageIndexListenerImpl {
public:
    explicit CPageIndexListenerImpl(CNoteEditView* view) : m_view(view) {}
    // -1 when the note is not open.
    int getPageOffset(const std::string& pageId);
    void moveToPage(const std::string& pageId);

private:
    CNoteEditView* m_view;
};

// The object layer's answers the touch bridge asks: whether an object, or a text box, lies under
// a view point. RegisterListener fills them from the note's object manager; a test may give its
// own (SetObjectHitTests). Empty ones find nothing.
struct EditorObjectHitTests {
    std::function<bool(int x, int y)> findObject;
    std::function<bool(int x, int y)> findTextObject;
};

// The binding record: what the view's note is bound with, created by RegisterListener and
// released by UnRegisterNoteListener in reverse order. Each canvas and note listener is kept
// with the registration that clears it, so a listener is never left set after it went.
struct NoteEditViewListeners {
    NoteEditViewListeners();
    ~NoteEditViewListeners();

    CNoteEditView* view = nullptr;
    ControlCore::NoteHelper* noteHelper = nullptr;
    std::unique_ptr<ControlCore::ObjectManager> objectManager;
    // The object layer's side of the canvas's object controls.
    std::unique_ptr<ControlCore::ObjectControlListener> objectControlListener;
    // The note's object panel connector, when the object panels installed one.
    std::unique_ptr<INoteObjectPanelSlot> panelConnector;
    EditorObjectHitTests hitTests;

    std::unique_ptr<CanvasHelperPostZoomListenerImpl> postZoom;
    ControlCore::CanvasListenerRegistration postZoomRegistration;
    std::unique_ptr<CanvasHelperTouchListenerImpl> touch;
    ControlCore::CanvasListenerRegistration touchRegistration;
    std::unique_ptr<PageHistoryListenerImpl> pageHistory;
    std::unique_ptr<ScreenRectListenerImpl> screenRect;
    std::unique_ptr<ClearClipboardListenerImpl> clearClipboard;
    std::unique_ptr<CCanvasDrawListenerImpl> draw;
    ControlCore::CanvasListenerRegistration drawRegistration;
    std::unique_ptr<CPageIndexListenerImpl> pageIndex;
    std::unique_ptr<CPageIndexView> pageIndexView;
    std::unique_ptr<NoteUpdateListenerImpl> noteUpdate;
    std::unique_ptr<ObjectEventInterfaceImpl> objectEvent;
    std::unique_ptr<CanvasHelperReplayListenerImpl> replay;
    ControlCore::CanvasListenerRegistration replayRegistration;
    std::unique_ptr<CanvasHelperCursorPosChangedEventListenerImpl> cursor;
    ControlCore::CanvasListenerRegistration cursorRegistration;
    std::unique_ptr<ControlCore::PageIndexManager> pageIndexManager;
    std::unique_ptr<ControlCore::PageIndexItem> hoverItem;

    // The text box's context menu (the object layer's) and its items (owned, each with its
    // label); the selection the canvas last reported, in its order.
    Orvi::OrviContextMenu* textContextMenu = nullptr;
    std::unique_ptr<Orvi::List> textMenuItems;
    int textSelectionStart = 0;
    int textSelectionEnd = 0;
    std::unique_ptr<CanvasHelperTextChangeListenerImpl> textChange;
    ControlCore::CanvasListenerRegistration textChangeRegistration;
    std::unique_ptr<CanvasHelperTextMenuListenerImpl> textMenu;
    ControlCore::CanvasListenerRegistration textMenuRegistration;

    float zoomRatio = 1.0f;
    bool hoverTimerOn = false;
    int hoverX = 0;
    int hoverY = 0;
};
