#pragma once

// The editor view's private record, shared by the view's sources and its bridges.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "Note/NoteEditViewListeners.h"
#include "Note/NoteEditViewOptions.h"
#include "Note/NotePageDropTarget.h"

class CNoteObjectClipboard;
class COneButtonDialog;
class IObjectPanelConnector;
class QLabel;
class IEditorConfirm;
class IVoiceMemoSelectList;
class IInsertProgressDialog;
struct NoteEditViewInsertState;
class IZoomToBox;
class IPageIndexBox;
class ITemplateChooser;
class QScrollBar;
class CToastPopup;
class CZoomToast;
class INoteEditDocument;

struct NoteEditViewImpl {
    explicit NoteEditViewImpl(INoteEditDocument& doc)
        : document(doc), listeners(std::make_unique<NoteEditViewListeners>()) {}

    INoteEditDocument& document;
    std::unique_ptr<NoteEditViewListeners> listeners;
    // 0 free zoom, 2 fit to window, 3 fit to the window's width.
    int fitMode = 2;
    QPointer<CZoomToast> zoomToast;
    QPointer<CToastPopup> toast;
    QRect toastRect;
    QString toastText;
    bool loadingDialogClosed = false;
    // The zoom the zoom toast last showed.
    float lastZoomRatio = 1.0f;
    QTimer hoverTimer;
    QTimer thumbnailTimer;
    // The notices showing, one per kind.
    std::map<int, QPointer<COneButtonDialog>> notices;
    // The view's scroll bars and their corner, over the canvas.
    QPointer<QScrollBar> vBar;
    QPointer<QScrollBar> hBar;
    QPointer<QWidget> corner;
    // Set while a bar moves the canvas, so that the canvas's report does not move the bars; and
    // while the view sets a bar itself.
    bool scrolling = false;
    bool settingBars = false;
    // Wheel deltas below a whole step.
    int wheelRemainder = 0;
    IZoomToBox* zoomToBox = nullptr;
    IEditorConfirm* confirm = nullptr;
    IObjectPanelConnector* panelConnector = nullptr;
    std::function<std::unique_ptr<CNoteObjectClipboard>()> clipboardFactory;
    std::function<bool()> onlineCheck;
    // The bookmark tab's tool tip.
    QPointer<QLabel> pageIndexToolTip;
    IPageIndexBox* pageIndexBox = nullptr;
    ITemplateChooser* templateChooser = nullptr;
    IVoiceMemoSelectList* voiceMemoSelectList = nullptr;
    // The multi-picture insert while it runs, and the dialog it waits in.
    std::shared_ptr<NoteEditViewInsertState> insert;
    IInsertProgressDialog* insertDialogFactory = nullptr;
    // Set while a key is only asked about (its shortcut override).
    bool keyProbe = false;
    // The hand-over: the pressed canvas, the tab bar and the tab under the pointer.
    QTimer handOverTimer;
    QPointer<QWidget> handOverCanvas;
    QPointer<QWidget> handOverTabBar;
    QPointer<QWidget> handOverTarget;
    int handOverIndex = -1;
    bool handOverArmed = false;
    // The page option dialogs, printing and sending.
    NoteEditViewOptions options;
    // The drop target of page drags over the view.
    CNotePageDropTarget pageDropTarget;
    bool initialUpdateDone = false;
    bool destroyed = false;
};
