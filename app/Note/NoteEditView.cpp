/*
 * Hosts the canvas of one open note and links it to the windows around it. The first show opens
 * the note through the document and attaches its helper to the listeners record, from which the
 * other methods then read it. Requests arrive as message events, go through OnKavelMessage to the
 * handlers, and their answers return in the event. Changes in the note's history restart a timer
 * that later refreshes the page thumbnail. Closing runs the other way: timers and bindings go
 * first, then the document closes the note.
 */
#include "Note/NoteEditView.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/ToastPopup.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "Searcher/Searcher.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Messages to the main frame and the child frame.
constexpr int kOpenProgress = 1130;
constexpr int kEnsurePageEditor = 1147;
constexpr int kEnableTagBar = 1402;
constexpr int kRefreshFrameState = 1297;

// Notice kinds: one box of each at a time.
constexpr int kNoticeOpenFailed = 59683;

// Edit modes of the edit-mode bar and the canvas modes they give.
int CanvasModeOf(int editMode) {
    // Any other value gives the pen, including the -1 that stands for a message parameter outside
    // the int range.
    switch (editMode) {
        case 1:
            return ControlCore::CanvasHelper::kModeText;
        case 2:
            return ControlCore::CanvasHelper::kModeRemover;
        case 3:
            return ControlCore::CanvasHelper::kModeSelection;
        default:
            return ControlCore::CanvasHelper::kModePen;
    }
}

// The message map in its order: the messages the view answers. The entries whose work belongs
// to windows not built yet answer as the map says and do nothing else.
const std::vector<int> kMessageMap = {1206, 1231, 1232, 1217, 1221, 1218, 1219, 1222, 1220, 1237,
                                      1238, 1239, 1240, 1242, 1241, 1236, 1244, 1348, 1204, 1207,
                                      1209, 1210, 1214, 1349, 1410, 1257, 1256, 1213, 1255, 1251,
                                      1248, 1216, 1252, 1296, 1339, 1245, 1208, 1246, 1352, 1401,
                                      1203, 1247, 1353, 1307, 1269, 1290, 1052, 1280, 1309};

}  // namespace

CNoteEditView::CNoteEditView(INoteEditDocument& document, QWidget* parent)
    : QWidget(parent), m_impl(std::make_unique<NoteEditViewImpl>(document)) {
    setObjectName(QStringLiteral("NoteEditView"));
    setFocusPolicy(Qt::StrongFocus);
    // The listeners reach the view through this pointer, so it is set before anything can be
    // registered with a note.
    m_impl->listeners->view = this;
    // The view's own windows: the toasts, hidden until used.
    m_impl->toast = new CToastPopup(this);
    m_impl->zoomToast = new CZoomToast(this);
    CreateScrollBars();
    // Page drags and the library's note drags end on the view.
    m_impl->pageDropTarget.Register(this);
    // All three timers are single-shot: each start leads to at most one timeout, and starting a
    // running timer begins its wait anew.
    m_impl->handOverTimer.setSingleShot(true);
    connect(&m_impl->handOverTimer, &QTimer::timeout, this, [this] { OnHandOverTimer(); });
    m_impl->hoverTimer.setSingleShot(true);
    m_impl->thumbnailTimer.setSingleShot(true);
    connect(&m_impl->thumbnailTimer, &QTimer::timeout, this, [this] { OnThumbnailTimer(); });
    connect(&m_impl->hoverTimer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
    CreatePageIndexToolTip();
}

// OnDestroy must run while the listeners record still exists, because detaching finds the note
// helper in it.
CNoteEditView::~CNoteEditView() {
    OnDestroy();
    // The bindings go before the record.
    m_impl->listeners.reset();
}

INoteEditDocument& CNoteEditView::GetDocument() const {
    return m_impl->document;
}

// This is the helper attached to the view, not the one the document holds. It is null before
// AttachNoteHelper and once the listeners are gone, so callers check it or use IsNoteOpen.
ControlCore::NoteHelper* CNoteEditView::GetNoteHelper() const {
    return m_impl->listeners ? m_impl->listeners->noteHelper : nullptr;
}

// A helper alone is not enough: it must also report itself constructed. Handlers that work on
// pages or zoom test this first.
bool CNoteEditView::IsNoteOpen() const {
    ControlCore::NoteHelper* note = GetNoteHelper();
    return note != nullptr && note->isConstructed();
}

// Dereferences without a check, so it may be used only until the destructor resets the record.
NoteEditViewListeners& CNoteEditView::Listeners() const {
    return *m_impl->listeners;
}

void CNoteEditView::SetObjectHitTests(EditorObjectHitTests tests) {
    m_impl->listeners->hitTests = std::move(tests);
}

// The toast is held by a guarded pointer, so the result is null once the window has been deleted.
CToastPopup* CNoteEditView::GetToast() const {
    return m_impl->toast.data();
}

CZoomToast* CNoteEditView::GetZoomToast() const {
    return m_impl->zoomToast.data();
}

// ---- Opening and closing

void CNoteEditView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OnInitialUpdate();
}

bool CNoteEditView::OnInitialUpdate() {
    // Qt sends a show event each time the view is shown again, but the note is opened only once.
    // The flag is set before the work, so a show event that arrives during opening does not start
    // a second one, and a failed open is not tried again.
    if (m_impl->initialUpdateDone) return IsNoteOpen();
    m_impl->initialUpdateDone = true;
    return InitializeCanvasView();
}

bool CNoteEditView::InitializeCanvasView() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::InitializeCanvasView()");
    SendMessageToMainFrame(kOpenProgress, 1, 0);
    SendMessageToMainFrame(kOpenProgress, 2, 35);
    // The canvas area has a fixed size, while the view area is the widget's present size, which
    // may still be zero. That is why the resize further down is guarded.
    ControlCore::NoteHelper* note = m_impl->document.OpenNoteForView(
        this, 0, 0, kCanvasWidth, kCanvasHeight, 0, 0, width(), height());
    if (note == nullptr) {
        // On failure no helper is attached, so IsNoteOpen stays false and the handlers that test
        // it do nothing.
        SendMessageToMainFrame(kOpenProgress, 3, 0);
        ShowNotice(kNoticeOpenFailed, KavelString(59683));
        return false;
    }
    // Attaching comes before the rest of the setup, because steps such as RefreshRecordedState
    // look the note up through the listeners and would find none.
    AttachNoteHelper(note);
    // The canvas window covers the view; the view's own windows stay above it.
    if (width() > 0 && height() > 0) note->resizeView(width(), height());
    WatchCanvas();
    AdjustScrollBars();
    m_impl->zoomToast->raise();
    SendMessageToMainFrame(kOpenProgress, 2, 95);
    SendMessageToMainFrame(kOpenProgress, 4, 0);
    SendMessageToMainFrame(kEnsurePageEditor, 0, 0);
    SendToChildFrame(UM_NOTE_THUMBNAILS_LOAD, 1, 0);
    LoadPageIndexInfo();
    RefreshRecordedState();
    StopFindText();
    if (m_impl->document.IsAddPageRequested())
        PostKavelMessage(this, UM_NOTE_ADD_PAGE, 1, note->getCurrentPageIndex());
    // Posted, unlike the progress messages before it, so the main frame handles it after the
    // opening has returned.
    PostMessageToMainFrame(kOpenProgress, 3, 0);
    // If the view took the focus before the note was there, focusInEvent could not pass it to the
    // canvas, so it is passed on here.
    if (hasFocus()) note->setFocus();
    return true;
}

void CNoteEditView::AttachNoteHelper(ControlCore::NoteHelper* note) {
    NoteEditViewListeners& l = Listeners();
    // The record is filled before RegisterListener runs, so a callback made during registration
    // already finds the view, the helper and the zoom. A null helper clears the pointer and
    // registers nothing.
    l.view = this;
    l.noteHelper = note;
    if (note == nullptr) return;
    l.zoomRatio = note->getZoomRatio();
    // Qt reports a tablet through its own events; the pen counts as ready.
    note->setPenSupportDevice(ControlCore::CanvasHelper::kPenDeviceReady);
    note->setCanvasMode(ControlCore::CanvasHelper::kModePen);
    RegisterListener();
}

void CNoteEditView::DetachNote() {
    // The timers stop first, so that no timeout can work on a note that is being taken apart. They
    // stop even when no note is attached.
    m_impl->thumbnailTimer.stop();
    m_impl->hoverTimer.stop();
    m_impl->handOverTimer.stop();
    if (GetNoteHelper() == nullptr) return;
    // From here to the unregistering the order matters: these steps still need the attached
    // helper, and the clipboard step reads the note's path from it.
    StopMultiInsertForClose();
    StopFindText();
    SendToChildFrame(UM_NOTE_THUMBNAILS_STOP, 0, 0);
    // Pages of a note that closes can no longer be pasted.
    if (IsNoteOpen()) ClearPageClipboardOfNote(GetNoteHelper()->getCurrentNoteFullPath());
    UnRegisterNoteListener();
}

void CNoteEditView::OnDestroy() {
    // The destructor calls this too, so the flag makes a second call do nothing.
    if (m_impl->destroyed) return;
    m_impl->destroyed = true;
    DetachNote();
    // The note the view opened closes with it, also after its bindings went.
    if (m_impl->initialUpdateDone && m_impl->document.GetNoteHelper() != nullptr)
        m_impl->document.CloseNote();
    // The notice boxes are children of the top-level window, not of the view, and would otherwise
    // outlive it. Deleting a box that has already closed is harmless, as its guarded pointer is
    // then null.
    for (auto& [kind, box] : m_impl->notices) delete box.data();
    m_impl->notices.clear();
}

// ---- Messages

bool CNoteEditView::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        // The answer is written back into the event, where the sender of a message can read it
        // after the event has been delivered.
        message.result =
            OnKavelMessage(message.message, message.wParam, message.lParam, message.payload);
        return true;
    }
    return QWidget::event(event);
}

const std::vector<int>& CNoteEditView::MessageMapIds() {
    // This list only reports ids and does not steer the dispatch. A new case in OnKavelMessage
    // does not appear here by itself.
    return kMessageMap;
}

intptr_t CNoteEditView::OnKavelMessage(int message, intptr_t wParam, intptr_t lParam,
                                       const QVariant& payload) {
    // Values outside the 32-bit range become -1 instead of being cut down. For example, 4294967296
    // would be cut to 0 and pass for the first page; here it gives -1.
    const auto asInt = [](intptr_t v) {
        return v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v) : -1;
    };
    switch (message) {
        case UM_NOTE_SET_CANVAS_MODE:
            return OnSetCanvasMode(asInt(lParam));
        case UM_NOTE_FRAME_COMMAND:
            return OnFrameCommand(asInt(lParam));
        case UM_NOTE_FRAME_COMMAND_STATE:
            return OnFrameCommandState(asInt(lParam));
        case 1239:
        case 1240:
            return 1;
        case 1236:
            // The page thumbnail is captured again shortly.
            if (GetNoteHelper() != nullptr) RestartThumbnailTimer();
            return 1;
        case UM_NOTE_RELAY_UNDO_REFRESH:
            m_impl->document.SendToSubscribedWindows(UM_NOTE_REFRESH_UNDO_REDO, 0, 0);
            return 1;
        case UM_NOTE_RELAY_REPLAY_STATE:
            m_impl->document.SendToSubscribedWindows(UM_NOTE_REPLAY_STATE, 0, 0);
            return 1;
        case UM_NOTE_ADJUST_SCROLL_BAR: {
            if (!IsNoteOpen()) return 0;
            AdjustScrollBars();
            const float zoom = GetNoteHelper()->getZoomRatio();
            // The message also comes for plain scrolling, so the toast is shown only when the
            // ratio differs from the last one seen. Going from 1.0 to 1.5 shows it once, and
            // further messages at 1.5 show nothing.
            if (zoom != m_impl->lastZoomRatio) {
                m_impl->lastZoomRatio = zoom;
                ShowZoomToast(zoom);
            }
            return 0;
        }
        case UM_NOTE_RESET_FIT_MODE:
            m_impl->fitMode = 0;
            return 0;
        case UM_NOTE_FIT_TO_WINDOW:
            OnFitToWindow();
            return 0;
        case UM_NOTE_IS_HSCROLL_VISIBLE:
            // isVisibleTo tells whether the bar would show together with the view, so the answer
            // is right even while the view itself is hidden.
            return !m_impl->hBar.isNull() && m_impl->hBar->isVisibleTo(this) ? 1 : 0;
        case UM_NOTE_COPY_OBJECT:
            OnNoteEditCopyObject();
            return 1;
        case UM_NOTE_CUT_OBJECT:
            OnNoteEditCutObject();
            return 1;
        case UM_NOTE_DELETE_OBJECT:
            OnNoteEditDeleteObject();
            return 1;
        case UM_NOTE_PASTE_OBJECT:
            return OnNoteEditPasteObject();
        case UM_NOTE_PASTE_OBJECT_CHECK:
            return hasPasteObject() ? 1 : 0;
        case UM_NOTE_SELECT_ALL_OBJECT:
            OnNoteEditSelectAllObject();
            return 1;
        case UM_NOTE_REPLAY_FINISHED:
            SendToChildFrame(UM_NOTE_REPLAY_BAR_DONE, 0, 0);
            SendMessageToMainFrame(kEnableTagBar, 1, 0);
            return 1;
        case 1353:
            SendToChildFrame(kRefreshFrameState, 0, 0);
            return 1;
        case UM_NOTE_CLOSE_LOADING_DIALOG:
            m_impl->loadingDialogClosed = true;
            return 1;
        case UM_NOTE_SAVED_TOAST:
            OnSavedToast();
            return 1;
        case UM_NOTE_HISTORY_CHANGED:
            UpdateHistory();
            return 0;
        case UM_NOTE_SET_PAGE:
            return OnUmSetPage(asInt(wParam), lParam == 1);
        case UM_NOTE_ADD_PAGE:
            return OnUmAddPage(wParam == 1, asInt(lParam));
        case UM_NOTE_OBJECT_REPOSITION:
            ObjectReposition();
            return 1;
        case UM_NOTE_RATING_DIALOG:
            OnRatingDialog();
            return 1;
        case UM_NOTE_CHECK_POPUP_DIALOG:
            OnCheckPopupDialog();
            return 1;
        case UM_NOTE_PAGE_MENU:
            return OnNotePageOptionMenu();
        case UM_NOTE_PAGE_INDEX_DIALOG:
            return OnShowPageIndexDialog(wParam != 0, asInt(lParam));
        case UM_NOTE_DELETE_PAGES:
            // Messages that carry pointers in their parameters only lend the data. The objects
            // must still be alive when the message is handled, so a sender that waits for the
            // answer can use locals, but a poster cannot.
            return OnNoteDeletePages(reinterpret_cast<int*>(wParam),
                                     reinterpret_cast<const QStringList*>(lParam));
        case UM_NOTE_PASTE_PAGES:
            return OnUmPastePage(reinterpret_cast<const CNotePageInfo*>(wParam), asInt(lParam));
        case UM_NOTE_PAGES_MOVED_AWAY:
            return OnNotePagesMovedAway(reinterpret_cast<const QStringList*>(wParam));
        case UM_NOTE_PAGE_DROPPED:
            return OnUmThumbnailDragDropPaste(reinterpret_cast<const CNotePageInfo*>(wParam));
        case UM_NOTE_INSERT_IMAGE:
            // The insert requests with text carry it by value in the payload, so they may be
            // posted as well as sent. A payload of another type converts to an empty list or
            // string.
            return OnInsertImage(payload.toStringList());
        case UM_NOTE_INSERT_VIDEO:
            return OnInsertVideo(payload.toString());
        case UM_NOTE_INSERT_CLIPART:
            return OnInsertClipartImage(payload.toString());
        case UM_NOTE_INSERT_SHAPE:
            return OnInsertShapeImage(payload.toString());
        case UM_NOTE_INSERT_MAP:
            return OnInsertMap(payload.toStringList());
        case UM_NOTE_INSERT_WEB_VIDEO: {
            const QStringList parts = payload.toStringList();
            // Exactly two strings are needed; any other number is answered with 0 and inserts
            // nothing.
            return parts.size() == 2 ? OnInsertYoutube(parts.at(0), parts.at(1)) : 0;
        }
        case UM_NOTE_INSERT_PROGRESS:
            return OnInsertProgress(lParam);
        case UM_NOTE_INSERT_FINISHED:
            return OnImageMultiInsertFinished();
        case UM_NOTE_INSERT_FORCE_STOP:
            return OnInsertMultiImageForceStop();
        case UM_NOTE_INSERT_VOICE_TAG:
            return OnInsertVoicetag(reinterpret_cast<const CVoiceTagRequest*>(wParam));
        case UM_NOTE_OBJECT_NOTICE: {
            // The text comes by value; a notice without one needs nothing.
            const QString text = payload.toString();
            if (!text.isEmpty()) ShowNotice(static_cast<int>(wParam), text);
            return 1;
        }
        default: {
            // Entries of the map whose windows come later, and messages of no entry.
            intptr_t result = 0;
            // A message that OnOptionMessage does not take is answered with 0.
            return OnOptionMessage(message, wParam, &result) ? result : 0;
        }
    }
}

intptr_t CNoteEditView::SendToChildFrame(int message, intptr_t wParam, intptr_t lParam) {
    // Climbs the parent chain to the nearest MDI sub-window. When the view is not inside one, the
    // message is dropped and the answer is 0, so callers need not check for a frame.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) != nullptr)
            return SendKavelMessage(w, message, wParam, lParam, {}, 0);
    }
    return 0;
}

void CNoteEditView::PostToChildFrame(int message, intptr_t wParam, intptr_t lParam) {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) != nullptr) {
            // Same search as SendToChildFrame, but the frame handles the message later, from the
            // event queue. Pointers to locals must therefore not be passed this way.
            PostKavelMessage(w, message, wParam, lParam);
            return;
        }
    }
}

void CNoteEditView::OnZoomPadCommand(bool start) {
    if (!IsNoteOpen()) return;
    if (start)
        GetNoteHelper()->startZoomPad();
    else
        GetNoteHelper()->stopZoomPad();
}

void CNoteEditView::OnTextStyleCommand(int style) {
    // The style goes out only in text mode; in other canvas modes the command is ignored.
    if (IsNoteOpen() && GetNoteHelper()->getCanvasMode() == ControlCore::CanvasHelper::kModeText)
        m_impl->document.SendToSubscribedWindows(UM_NOTE_TEXT_STYLE, style, 1);
}

intptr_t CNoteEditView::OnFrameCommand(int command) {
    // The result tells whether the command was taken, not whether it changed anything: undo with
    // nothing to undo still answers 1. Only a missing note or an unknown command gives 0.
    switch (command) {
        case ID_NOTE_SAVE:
        case ID_NOTE_TB_SAVE:
            OnSaveNote();
            return 1;
        case ID_NOTE_SAVE_AS:
        case ID_NOTE_TB_SAVE_AS:
            OnSaveAsDialog();
            return 1;
        case ID_NOTE_PRINT_PREVIEW:
            // The thumbnail timer may still be waiting after the last edit, so the changed page is
            // captured now, before the preview opens.
            RefreshChangedPageThumbnail();
            OpenPrintPreview();
            return 1;
        case ID_NOTE_FIT_WIDTH:
            OnFitToWidth();
            return 1;
        case ID_NOTE_ZOOM_NORMAL:
            OnZoomNormal();
            return 1;
        case ID_NOTE_ZOOM_TO:
            OnZoomTo();
            return 1;
        case ID_NOTE_FIT_WINDOW:
            OnFitToWindow();
            return 1;
        case ID_NOTE_EDIT_UNDO:
        case ID_NOTE_EDIT_REDO: {
            // The frame has closed the object panel and stopped recording and replay first.
            ControlCore::NoteHelper* note = IsNoteOpen() ? GetNoteHelper() : nullptr;
            if (note == nullptr) return 0;
            if (command == ID_NOTE_EDIT_UNDO && note->isUndoable()) note->undo();
            if (command == ID_NOTE_EDIT_REDO && note->isRedoable()) note->redo();
            return 1;
        }
        default:
            return OnOptionCommand(command) ? 1 : 0;
    }
}

intptr_t CNoteEditView::OnFrameCommandState(int command) {
    // Without an open note every command answers 0, and the cases below can use the helper without
    // checking it.
    if (!IsNoteOpen()) return 0;
    switch (command) {
        case ID_NOTE_FIT_WIDTH:
        case ID_NOTE_ZOOM_NORMAL:
        case ID_NOTE_ZOOM_TO:
        case ID_NOTE_FIT_WINDOW:
            return UpdateZoomCommandUI(command) ? 1 : 0;
        case ID_NOTE_SIDE_BY_SIDE:
            return UpdateSideBySideCommandUI(nullptr) ? 1 : 0;
        case ID_NOTE_EDIT_DELETE:
        case ID_NOTE_TB_DELETE:
            return hasDeleteObject() ? 1 : 0;
        case ID_NOTE_TB_CUT:
        case ID_NOTE_EDIT_CUT:
            return hasCutObject() ? 1 : 0;
        case ID_NOTE_TB_COPY:
        case ID_NOTE_EDIT_COPY:
            return hasCopyObject() ? 1 : 0;
        case ID_NOTE_TB_PASTE:
        case ID_NOTE_EDIT_PASTE:
            return hasPasteObject() ? 1 : 0;
        case ID_NOTE_PRINT_PREVIEW:
            // Asking for this state can do real work: a page edited since its last capture is
            // captured here first. The command is then available only when every page has its
            // thumbnail.
            RefreshChangedPageThumbnail();
            return m_impl->document.AreAllThumbnailsLoaded() ? 1 : 0;
        case ID_NOTE_EDIT_UNDO:
        case ID_NOTE_TB_UNDO:
            return GetNoteHelper()->isUndoable() ? 1 : 0;
        case ID_NOTE_EDIT_REDO:
        case ID_NOTE_TB_REDO:
            return GetNoteHelper()->isRedoable() ? 1 : 0;
        case ID_NOTE_SELECT_ALL: {
            Orvi::PageDoc* page = GetNoteHelper()->getCurrentPageDoc();
            // Select all is offered only on a page that holds at least one object.
            return page != nullptr && page->GetObjectCount(false) > 0 ? 1 : 0;
        }
        default:
            return OnOptionCommand(command, true) ? 1 : 0;
    }
}

intptr_t CNoteEditView::OnSetCanvasMode(int editMode) {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnSetCanvasMode()");
    ControlCore::NoteHelper* note = GetNoteHelper();
    // The canvas takes the mode only when it is available, but the replay is stopped in any case.
    if (note != nullptr && note->isCanvasViewAvail())
        note->setCanvasMode(static_cast<unsigned>(CanvasModeOf(editMode)));
    SendToChildFrame(UM_NOTE_STOP_REPLAY, 0, 0);
    // In text mode with a control at hand the canvas takes the focus and the method returns before
    // the close message, so the object panel stays as it is. The other paths close it.
    if (CanvasModeOf(editMode) == ControlCore::CanvasHelper::kModeText && note != nullptr &&
        Listeners().objectManager && note->getControl() != nullptr) {
        note->setFocus();
        return 1;
    }
    SendToChildFrame(UM_CLOSE_OBJECT_PANEL, 0, 0);
    return 1;
}

// ---- History

void CNoteEditView::UpdateHistory() {
    // Posted before the note is checked, so the undo and redo buttons also refresh when no note is
    // attached.
    m_impl->document.PostToSubscribedWindows(UM_NOTE_REFRESH_UNDO_REDO, 0);
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr) return;
    RestartThumbnailTimer();
    RefreshRecordedState();
    // A changed page no longer shows the hits found on it; the search itself stays on.
    if (ControlCore::isSearchHighlighted()) ControlCore::clearSearchHighlight(note, true);
    // With an empty history nothing has been edited, and the note must not be marked as changed.
    // Undoing every step still leaves something to redo, so the note stays marked and the title
    // keeps its star.
    if (!note->isUndoable() && !note->isRedoable()) return;
    note->setNoteChanged(true);
    m_impl->document.SetTitle(note->getCurrentNoteFileName() + QLatin1Char('*'));
}

void CNoteEditView::RefreshRecordedState() {
    ControlCore::NoteHelper* note = GetNoteHelper();
    Orvi::PageDoc* page = IsNoteOpen() ? note->getCurrentPageDoc() : nullptr;
    const bool recorded = page != nullptr && page->HasRecordedObject();
    // The two parameters are opposites: a page with recorded objects sends 1 and 0; a page without
    // them, or no open note, sends 0 and 1.
    SendToChildFrame(UM_NOTE_RECORDED_STATE, recorded ? 1 : 0, recorded ? 0 : 1);
}

void CNoteEditView::RefreshRecordedStateAfterPageChange() {
    if (!IsNoteOpen()) return;
    PostToChildFrame(UM_NOTE_PAGE_CHANGED, 0, 0);
    Orvi::PageDoc* page = GetNoteHelper()->getCurrentPageDoc();
    // Differs from RefreshRecordedState in that lParam is always 0, so a page without recorded
    // objects sends 0 and 0. This is sent at once and so reaches the frame before the page-changed
    // message posted above.
    SendToChildFrame(UM_NOTE_RECORDED_STATE, page != nullptr && page->HasRecordedObject() ? 1 : 0,
                     0);
}

void CNoteEditView::StopFindText() {
    // The find bar ends its find mode and clears the hits it highlighted.
    if (ControlCore::isSearchHighlighted())
        m_impl->document.SendToSubscribedWindows(UM_NOTE_FIND_END, 1, 0);
}

void CNoteEditView::RestartThumbnailTimer() {
    // Starting a running timer sets it back to the full wait, so a run of quick edits leads to one
    // capture after the last of them.
    m_impl->thumbnailTimer.start(kThumbnailTimerMs);
}

bool CNoteEditView::IsThumbnailTimerActive() const {
    return m_impl->thumbnailTimer.isActive();
}

void CNoteEditView::OnThumbnailTimer() {
    m_impl->thumbnailTimer.stop();
    RefreshChangedPageThumbnail();
}

bool CNoteEditView::RefreshChangedPageThumbnail() {
    if (!IsNoteOpen()) return false;
    ControlCore::NoteHelper* note = GetNoteHelper();
    Orvi::PageDoc* page = note->getCurrentPageDoc();
    // A true comparison means the page has not been edited since its thumbnail was taken, and the
    // costly capture is skipped.
    if (page == nullptr || note->comparePageLastEditedTimeValue()) return false;
    if (ReplaceCurrentPageThumbnail()) {
        // The edit time is recorded only after a successful capture. If the capture fails, the
        // page still counts as changed and the next call tries again, while this call returns true
        // all the same.
        note->setPageLastEditedTimeValue(page);
        NotifyThumbnailChanged(1, note->getCurrentPageIndex());
    }
    return true;
}

bool CNoteEditView::ReplaceCurrentPageThumbnail() {
    ControlCore::NoteHelper* note = GetNoteHelper();
    Orvi::Bitmap* capture = note->captureCurrentPage(0.25f);
    if (capture == nullptr) return false;
    QImage small = MakeSmallThumbnail(capture, note->isLandscapeTemplateCurrentNote());
    // The capture belongs to this method and is destroyed on success and failure alike. The small
    // image is used afterwards, so it must hold its own pixels and not refer to the capture.
    Orvi::BitmapFactory::DestroyBitmap(capture);
    if (small.isNull()) return false;
    m_impl->document.SetPageThumbnailImage(std::move(small), note->getCurrentPageIndex());
    return true;
}

void CNoteEditView::NotifyThumbnailChanged(int flag, int index) {
    // Any flag but 1 means that the picture is not ready yet: the timer starts, and the frame
    // hears of the change after the capture.
    if (flag != 1) {
        RestartThumbnailTimer();
        return;
    }
    const int mode = m_impl->document.GetViewMode();
    // Mode 0 shows no page thumbnails, so the frame is told only in modes 1 and 2.
    if (mode == 1 || mode == 2) SendToChildFrame(UM_NOTE_PAGE_THUMBNAIL_CHANGED, index, 0);
}

// ---- Toasts, notices, the canvas

void CNoteEditView::ShowToast(const QString& text) {
    // Over the note window when there is one, else over the view.
    QWidget* over = this;
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) != nullptr) {
            over = w;
            break;
        }
    }
    // The toast is placed in screen coordinates, so the window's corner is mapped to the screen.
    // The place and the text are remembered even when the toast window is gone.
    m_impl->toastRect = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    m_impl->toastText = text;
    if (!m_impl->toast.isNull()) m_impl->toast->ShowToast(m_impl->toastRect, text);
}

void CNoteEditView::OnSavedToast() {
    if (m_impl->toast.isNull()) return;
    // Unlike ShowToast, this one is placed over the view itself, not over the whole note window.
    m_impl->toastRect = QRect(mapToGlobal(QPoint(0, 0)), size());
    m_impl->toast->ShowToast(m_impl->toastRect, KavelString(59597));
}

void CNoteEditView::ShowZoomToast(float zoom) {
    if (!m_impl->zoomToast.isNull()) m_impl->zoomToast->ShowZoom(zoom);
}

void CNoteEditView::ShowNotice(int kind, const QString& text) {
    // The index operator adds an empty entry for a kind not seen before. While a box of the same
    // kind is visible the new text is dropped; a box of another kind can open beside it.
    QPointer<COneButtonDialog>& box = m_impl->notices[kind];
    if (!box.isNull() && box->isVisible()) return;
    delete box.data();
    box = new COneButtonDialog(window());
    // The box deletes itself when closed, which clears its guarded pointer in the map, so the next
    // notice of this kind starts with a new box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->SetTitle(KavelString(57344));
    box->SetMessage(text);
    box->m_strButtonText = KavelString(59441);
    // No nested event loop: the caller's handler ends first.
    box->open();
}

QRect CNoteEditView::GetVisiblePageRect(const QRect& screen) const {
    QRect result = screen;
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (!IsNoteOpen()) return result;
    const double zoom = note->getZoomRatio();
    const double w = note->getWidth() * zoom;
    const double h = note->getHeight() * zoom;
    // Each direction is narrowed only when the zoomed page is smaller than the screen. For a 1000
    // x 800 screen and a 720 x 1280 page at zoom 0.5, the page takes 360 x 640 and the result runs
    // from 0 to 359 and from 0 to 639, as QRect edges are inclusive. At zoom 1.0 only the width
    // shrinks, to 0 to 719. The finite and range tests keep the cast to int defined.
    if (std::isfinite(w) && w < screen.width() && w < 2147483647.0) {
        result.setLeft(0);
        result.setRight(static_cast<int>(w) - 1);
    }
    if (std::isfinite(h) && h < screen.height() && h < 2147483647.0) {
        result.setTop(0);
        result.setBottom(static_cast<int>(h) - 1);
    }
    return result;
}

void CNoteEditView::StartHoverTimer() {
    m_impl->hoverTimer.start(kHoverTimerMs);
}

void CNoteEditView::StopHoverTimer() {
    m_impl->hoverTimer.stop();
}

bool CNoteEditView::IsHoverTimerActive() const {
    return m_impl->hoverTimer.isActive();
}

void CNoteEditView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    NoteEditViewListeners& l = Listeners();
    // The timer stops and the item under the pointer is forgotten before the tip is hidden, so a
    // pending hover cannot bring it back after the pointer has left.
    StopHoverTimer();
    l.hoverTimerOn = false;
    l.hoverItem.reset();
    HidePageIndexToolTip();
}

void CNoteEditView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base class handles the resize first; the chosen fit is then applied to the view's new
    // size.
    ApplyFitOnResize();
}

void CNoteEditView::focusInEvent(QFocusEvent* event) {
    // The view does not keep the focus for itself once the canvas is available, so keys go to the
    // canvas. The document hears of the focus in both cases.
    if (IsNoteOpen() && GetNoteHelper()->isCanvasViewAvail())
        GetNoteHelper()->setFocus();
    else
        QWidget::focusInEvent(event);
    m_impl->document.OnEditorFocused();
}
