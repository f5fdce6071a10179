#pragma once

// The owner of one open note's canvas view and of what hangs on it: the setting view (pens and
// stored tool settings), the guide drawer, the adapters that take the view's events to the
// editor's listeners, and the canvas input mode. construct makes the view a child widget of the
// editor's widget and binds the first page; destruct takes it all down again, and must run
// before the helper is deleted. UI thread only.

#include <QString>
#include <memory>

#include "CanvasHelper/CanvasHelperListener.h"
#include "orvi/Geometry.h"

class QWidget;
class SettingStore;

namespace Orvi {
class Bitmap;
class List;
class OrviContextMenu;
class OrviControlBase;
class OrviControlEventListener;
class OrviView;
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class CanvasHelperImpl;
class SettingView;
struct CanvasHelperAccess;

class CanvasHelper {
public:
    // Canvas input modes.
    static constexpr int kModeView = 0;
    static constexpr int kModePen = 1;
    static constexpr int kModeRemover = 2;
    static constexpr int kModeText = 3;
    static constexpr int kModeSelection = 4;
    static constexpr int kModeTemporaryStroke = 5;
    static constexpr int kModeColorPicker = 6;
    // The digitiser state that means a pen is ready (setPenSupportDevice).
    static constexpr int kPenDeviceReady = 0x80;
    // The largest window side the helper gives its view.
    static constexpr int kMaxWindowSide = 16384;

    // The stored tool settings are read from and written to the store (not owned, it outlives
    // the helper); null: the user's settings file.
    explicit CanvasHelper(SettingStore* store = nullptr);
    virtual ~CanvasHelper();
    CanvasHelper(const CanvasHelper&) = delete;
    CanvasHelper& operator=(const CanvasHelper&) = delete;

    // ---- Life
    // Makes the view as a child of parent at (0, 0) with the canvas rectangle's size (truncated),
    // the setting view, the guide drawer and the adapters, registers the adapters and binds the
    // page under the engine lock. False, with everything made so far released, when the
    // rectangle gives no usable size, on a second call, or when the view, its window, the
    // setting view or the guide drawer cannot be made. firstRect and pageIndex are not used.
    bool construct(int controlId, QWidget* parent, const Orvi::RectF& canvasRect,
                   const Orvi::RectF& firstRect, Orvi::PageDoc* page, int pageIndex);
    // Clears every listener the view was given, then releases the setting view, the view (its
    // widget is deleted once the event loop is back, so that destruct may run inside one of the
    // view's own events), the guide drawer and the adapters. True.
    bool destruct();

    // ---- Page binding
    void setCurrentPageDoc(Orvi::PageDoc* page);
    Orvi::PageDoc* getCurrentPageDoc() const;
    // Shows the current page: a running replay is stopped first; effect 1 and 2 turn the page
    // (directions 0 and 1) keeping the pan's y, anything else shows it without effect. The
    // view's control is closed in every case.
    void setPageDoc(int effect, int pageIndex);
    void detachPageDoc();
    // The page-turn direction of an effect; -1 for no effect.
    static int pageTurnDirection(int effect);

    // ---- View access
    Orvi::OrviView* getView() const;
    SettingView* getSettingView() const;
    void setFocus();
    void updateScreen();
    void updateScreenFrameBuffer();
    int getWidth();
    int getHeight();
    int getWindowWidth() const;
    int getWindowHeight() const;
    // The view's rectangle on the screen (right and bottom exclusive); empty without a view.
    Orvi::Rect getCanvasRect() const;
    // Sizes of 0 or less, or above kMaxWindowSide, are refused.
    void resizeView(int cx, int cy);
    Orvi::PointF getFrameStartPosition();
    // A new bitmap the caller ends with BitmapFactory::DestroyBitmap; null without a view.
    Orvi::Bitmap* drawObjectList(Orvi::List* objects);

    // ---- Zoom and pan (values that are not finite, and a ratio of 0 or less, are refused)
    float getZoomRatio();
    float getMinZoomRatio();
    float getMaxZoomRatio();
    void setZoom(float centerX, float centerY, float ratio);
    Orvi::PointF getPan();
    void setPan(Orvi::PointF pan);

    // ---- Replay
    void startReplay();
    void stopReplay();
    // 0 when no replay runs.
    int getReplayState();

    // ---- Controls, objects and input
    void setControl(Orvi::OrviControlBase* control);
    Orvi::OrviControlBase* getControl();
    void setObjectControlListener(Orvi::OrviControlEventListener* listener);
    bool hasSelectedObject();
    void setHighlight(Orvi::List* highlights);
    void clearHighlight();
    void cancelStroke();
    // The digitiser state (kPenDeviceReady when a pen is ready), given before the first
    // setCanvasMode.
    void setPenSupportDevice(int state);
    int getPenSupportDevice() const;
    // The finger only pans and zooms while the pen does something else.
    bool getPenOnly();
    void setCanvasMode(unsigned mode);
    int getCanvasMode() const;
    // A context menu over the view with the items (which must outlive it) whose choices reach
    // the text-object context-menu listener. The caller owns and deletes it; what tells the
    // listener goes with the menu.
    Orvi::OrviContextMenu* createTextBoxContextMenu(Orvi::List* items);
    void closeSettingView();

    // ---- The editor's listeners (not owned; null clears)
    void setCanvasHelperPostZoomListener(CanvasHelperListener::CanvasHelperPostZoomListener* l);
    void setCanvasHelperTouchListener(CanvasHelperListener::CanvasHelperTouchListener* l);
    void setCanvasHelperPenChangeListener(CanvasHelperListener::CanvasHelperPenChangeListener* l);
    void setCanvasHelperTextChangeListener(CanvasHelperListener::CanvasHelperTextChangeListener* l);
    void setCanvasHelperReplayListener(CanvasHelperListener::CanvasHelperReplayListener* l);
    void setCanvasHelperDrawListener(CanvasHelperListener::CanvasHelperDrawListener* l);
    void setCanvasHelperHyperTextListener(CanvasHelperListener::CanvasHelperHyperTextListener* l);
    void setCanvasHelperCursorPosChangedEventListener(
        CanvasHelperListener::CanvasHelperCursorPosChangedEventListener* l);
    void setCanvasHelperTextObjectEditableContextMenuSelectionListener(
        CanvasHelperListener::CanvasHelperTextObjectEditableContextMenuSelectionListener* l);

private:
    friend struct CanvasHelperAccess;
    std::unique_ptr<CanvasHelperImpl> m_impl;
};

}  // namespace ControlCore
