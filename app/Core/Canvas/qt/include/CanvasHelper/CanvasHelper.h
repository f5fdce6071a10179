#pragma once

// The owner of one open note's canvas view and of what hangs on it: the setting view (pens and
// stored tool settings), the guide drawer, the adapters that take the view's events to the
// editor's listeners, and the canvas input mode. construct makes the view a child widget of the
// editor's widget and binds the first page; destruct takes it all down again, and must run
// before the helper is deleted. UI thread only.

#include <QString>
#include <memory>

#include "CanvasHelper/CanvasHelperListener.h"
#include "CanvasHelper/CanvasListenerRegistration.h"
#include "orvi/Geometry.h"
#include "orvi/OrviSettingInfo.h"

class QPainter;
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
class String;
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

    // ---- Tool settings: what is changed goes to the view, which reports it back to the
    // adapters, which store it. Without a view the getters give the records' defaults and the
    // setters do nothing.
    QString getSettingPenName();
    // Chooses the stored pen of that name (its own stored size, colour and curve flag); false,
    // with nothing changed, when no stored pen has it.
    bool setSettingPenName(const QString& name);
    bool setSettingPenName(const Orvi::String* name);
    float getSettingPenSize();
    // A size that is not finite is refused.
    void setSettingPenSize(float size);
    // ARGB.
    int getSettingPenColor();
    void setSettingPenColor(int color);
    // The colour's top byte, 0 to 255.
    int getSettingPenAlpha();
    // The alpha is clamped to 0 .. 255 and replaces only the colour's top byte.
    void setSettingPenAlpha(int alpha);
    // 0 cut, 1 remove; another type is refused.
    int getSettingCutterType();
    void setSettingCutterType(int type);
    float getSettingCutterSize();
    // A size that is not finite is refused.
    void setSettingCutterSize(float size);
    // 0 lasso, 1 rectangle; another type is refused.
    int getSettingSelectionType();
    void setSettingSelectionType(int type);
    // Fills info with the view's current text setting; gives info.
    Orvi::OrviSettingTextInfo& getTextSettingInfo(Orvi::OrviSettingTextInfo& info);
    void setTextSettingInfo(Orvi::OrviSettingTextInfo info);

    // ---- Pen presets (at most 36, the newest first)
    // Adds the view's current pen as a preset. True when an equal one exists (nothing added);
    // false when it was added, or refused (the limit, a pen without a name or a size that is not
    // finite).
    bool addPreset();
    // An index outside the presets is logged and changes nothing.
    void deletePreset(int index);
    // 0 without a setting view.
    int getPresetCount();
    // Fills info with a copy of preset index and gives info; an index outside the presets
    // leaves it untouched.
    Orvi::OrviSettingPenInfo& getPresetInfo(Orvi::OrviSettingPenInfo& info, int index);
    // Makes preset index the current preset and the view's pen; the preset's own pen change
    // keeps it current, the next one drops it. An index outside the presets changes nothing.
    void setPresetToCanvas(int index);
    // While set, the next pen change keeps the current preset.
    void setPresetApplied(unsigned char flag);
    // Reads the stored presets again (another canvas may have changed them).
    void ReloadPenPresetData();

    // ---- Pen previews and limits
    // The view's current pen, or preset index (nothing for an index outside the presets),
    // into the rectangle, with the setting view's preview rule.
    void drawPenPreview(QPainter* painter, int left, int top, int right, int bottom);
    void drawPresetPreview(QPainter* painter, int left, int top, int right, int bottom, int index);
    // The smallest and largest size the loaded pen plug-in that draws for that name takes (its
    // own, or its stand-in's); -1 without a setting view or such a plug-in.
    float getPenMinSettingValue(const Orvi::String* penName);
    float getPenMaxSettingValue(const Orvi::String* penName);
    float getPenMinSettingValue(const QString& penName);
    float getPenMaxSettingValue(const QString& penName);
    // The pen that draws for a pen name: itself, or the stand-in of a pen without a module of its
    // own (SettingView::drawingPenName); the name itself before construct.
    QString getDrawingPenName(const QString& penName);

    // ---- The editor's listeners (not owned). Each setter gives a registration that clears the
    // listener when it goes; null clears the slot and gives an empty registration.
    CanvasListenerRegistration setCanvasHelperPostZoomListener(
        CanvasHelperListener::CanvasHelperPostZoomListener* l);
    CanvasListenerRegistration setCanvasHelperTouchListener(
        CanvasHelperListener::CanvasHelperTouchListener* l);
    CanvasListenerRegistration setCanvasHelperPenChangeListener(
        CanvasHelperListener::CanvasHelperPenChangeListener* l);
    CanvasListenerRegistration setCanvasHelperTextChangeListener(
        CanvasHelperListener::CanvasHelperTextChangeListener* l);
    CanvasListenerRegistration setCanvasHelperReplayListener(
        CanvasHelperListener::CanvasHelperReplayListener* l);
    CanvasListenerRegistration setCanvasHelperDrawListener(
        CanvasHelperListener::CanvasHelperDrawListener* l);
    CanvasListenerRegistration setCanvasHelperHyperTextListener(
        CanvasHelperListener::CanvasHelperHyperTextListener* l);
    CanvasListenerRegistration setCanvasHelperCursorPosChangedEventListener(
        CanvasHelperListener::CanvasHelperCursorPosChangedEventListener* l);
    CanvasListenerRegistration setCanvasHelperTextObjectEditableContextMenuSelectionListener(
        CanvasHelperListener::CanvasHelperTextObjectEditableContextMenuSelectionListener* l);

private:
    friend struct CanvasHelperAccess;
    // A new generation for the slot; a registration of it unless the listener is null.
    CanvasListenerRegistration enrol(int slot, bool set);
    std::unique_ptr<CanvasHelperImpl> m_impl;
};

}  // namespace ControlCore
