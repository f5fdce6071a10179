/*
 * Runs a note's window: an editor above a page thumbnail pane in one splitter, with bars floating
 * over them. Commands from menus and toolbars enter through the handlers set up in
 * RegisterCommands, go to the library while it has the focus, and otherwise reach the editor or
 * the thumbnails as messages through RouteNoteCommand. Messages from the views and the main frame
 * enter through event and OnKavelMessage. The view mode in the document's record (0 editor, 1
 * editor with strip, 2 thumbnails) is the shared state that decides panes, bars and command
 * states. Views point at the document, so they have to be destroyed before it.
 */
#include "ChildFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "Application.h"
#include "ApplicationDoc.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/RegisteredWindow.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "FileManager/SelectCover.h"
#include "KavelMultiDocTemplate.h"
#include "LibraryContext/LibraryContext.h"
#include "MainFrm.h"
#include "Note/NoteEditView.h"
#include "Note/NoteNavigationBar.h"
#include "Note/NotePageBoxes.h"
#include "Note/NoteRecordSketchBar.h"
#include "Note/NoteReplaceText.h"
#include "Note/NoteThumbnailView.h"
#include "Note/NoteVoicePlayBar.h"
#include "Note/PageIndexDlg.h"
#include "Note/PageOptionBackground.h"
#include "Note/PageOptionGridView.h"
#include "Note/VoiceMemoSelectListDlg.h"
#include "Note/ZoomTo.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr const char* kAddPageKey = "General/IsAddPageState";

// Messages of the note window and those it passes on.
enum ChildMessage : int {
    UM_THUMBNAIL_STRIP_RESIZE = 1115,
    UM_VIEW_MODE_CHANGE = 1139,
    UM_ACTIVATE_EDITOR_PANE = 1140,
    UM_RUN_NOTE_COMMAND = 1231,
    UM_NOTE_COMMAND_STATE = 1232,
    // This number and the next two also stand in IsEditorMessage, so when they are sent to the
    // note window they are passed to the editor before the window's own switch is reached.
    UM_REFRESH_PAGE_THUMBNAIL = 1236,
    UM_SET_PAGE = 1237,
    UM_ADD_PAGE = 1238,
    UM_FIND_REPLACE_SHOW = 1270,
    UM_FIND_REPLACE = 1271,
    UM_FIND_REPLACE_MODE = 1272,
    UM_EDIT_DELETE = 1218,
    UM_EDIT_COPY = 1217,
    UM_EDIT_PASTE = 1219,
    UM_EDIT_CUT = 1221,
    UM_EDIT_SELECT_ALL = 1222,
};

// The note window as its voice play bar sees it; a child of the bar.
class CChildFrameVoiceHost : public QObject, public CNoteVoicePlayBar::Host {
public:
    explicit CChildFrameVoiceHost(CChildFrame& frame) : m_frame(frame) {}
    ControlCore::VoiceMemoNoteAccess* Note() override {
        CApplicationDoc* document = m_frame.GetDocument();
        return document != nullptr ? document->GetNoteHelper() : nullptr;
    }
    QWidget* ActiveView() override {
        CApplicationDoc* document = m_frame.GetDocument();
        // In mode 2 the thumbnails fill the window, so the play bar is told there is no active
        // view although the editor still exists.
        if (document == nullptr || document->Record().viewMode == 2) return nullptr;
        return m_frame.GetEditorView();
    }
    QObject* Frame() override { return &m_frame; }
    void MarkNoteChanged() override {
        CApplicationDoc* document = m_frame.GetDocument();
        ControlCore::NoteHelper* note = document != nullptr ? document->GetNoteHelper() : nullptr;
        // The title is built afresh from the file name each time, so repeated calls do not pile up
        // asterisks.
        if (note != nullptr) document->SetTitle(note->getCurrentNoteFileName() + QLatin1Char('*'));
    }

private:
    CChildFrame& m_frame;
};

// The editor's messages that the window passes on unchanged.
bool IsEditorMessage(int id) {
    switch (id) {
        case 1214:
        case 1236:
        case 1237:
        case 1238:
        case 1241:
        case 1242:
        case 1246:
        case 1352:
            return true;
        default:
            return false;
    }
}

// The navigation bar's commands.
enum NavigationCommand : int {
    ID_NAVIGATION_PREVIOUS = 1204,
    ID_NAVIGATION_NEXT = 1209,
    ID_NAVIGATION_INDICATOR = 7071,
};

// The template chooser of the page menu: the new-note wizard in change-template mode over the
// program's catalogue.
class CSelectCoverTemplateChooser : public ITemplateChooser {
public:
    int Choose(QWidget* parent, int orientationFilter) override {
        CSelectCover dialog(Catalogue(), parent);
        dialog.SetChangeTemplateMode(0, orientationFilter);
        return dialog.DoModal();
    }
    // Gives an empty string when the running application object is not a CApplicationApp, since
    // there is no catalogue to ask then.
    QString TemplatePath(int index) const override {
        const ControlCore::Template* catalogue = Catalogue();
        return catalogue != nullptr ? QString::fromStdString(catalogue->getTemplatePath(index))
                                    : QString();
    }

private:
    static ControlCore::Template* Catalogue() {
        auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
        return app != nullptr ? &app->GetTemplateCatalogue() : nullptr;
    }
};

// The note editor on the command route: the view's own commands.
class CRoutedNoteEditView : public CNoteEditView, public CCommandTarget {
public:
    explicit CRoutedNoteEditView(CApplicationDoc& document) : CNoteEditView(document) {
        SetTemplateChooser(&m_chooser);
        OnCommandId(ID_NAVIGATION_PREVIOUS, [this](int) { OnBnClickedButtonMovePrev(); });
        OnCommandId(ID_NAVIGATION_NEXT, [this](int) { OnBnClickedButtonMoveNext(); });
        OnCommandId(ID_NAVIGATION_INDICATOR, [this](int) { OnBnClickedButtonPageIndicator(); });
        // The navigation commands share one state: they are enabled while a note is open,
        // whichever page is shown. First and last page are not told apart here.
        for (int id : {ID_NAVIGATION_PREVIOUS, ID_NAVIGATION_NEXT, ID_NAVIGATION_INDICATOR})
            OnUpdateId(id, [this](CCmdUI& ui) { ui.Enable(IsNoteOpen()); });
        OnCommandId(ID_NOTE_ZOOM_PAD_START, [this](int) { OnZoomPadCommand(true); });
        OnCommandId(ID_NOTE_ZOOM_PAD_STOP, [this](int) { OnZoomPadCommand(false); });
        OnCommandId(ID_TEXT_BOLD, [this](int) { OnTextStyleCommand(1); });
        OnCommandId(ID_TEXT_ITALIC, [this](int) { OnTextStyleCommand(2); });
        OnCommandId(ID_TEXT_UNDERLINE, [this](int) { OnTextStyleCommand(4); });
        // The base view gets the addresses of this object's own members, so nothing has to be
        // freed. The members are destroyed before the CNoteEditView base, which means the base
        // destructor must not use these boxes.
        SetZoomToBox(&m_zoomToBox);
        SetPageIndexBox(&m_pageIndexBox);
        SetPageOptionDialogs(&m_backgroundDialog, &m_gridDialog);
    }

private:
    CSelectCoverTemplateChooser m_chooser;
    CZoomToBox m_zoomToBox;
    CPageIndexBox m_pageIndexBox;
    CPageGridDialogRunner m_gridDialog;
    CPageBackgroundDialogRunner m_backgroundDialog{[] {
        // The application's downloaded background packages.
        std::vector<PageBackgroundDownload> downloads;
        // The list is put together again on each call, so packages downloaded since the last one
        // are included. With another kind of application object it stays empty.
        if (auto* app = dynamic_cast<CApplicationApp*>(QCoreApplication::instance())) {
            for (const CImgDownloadedData& d : app->m_backgroundPackages.m_downloaded)
                downloads.push_back({d.m_thumbnailPath, d.m_backgroundPath, d.m_landscape != 0});
        }
        return downloads;
    }};
};

// The thumbnails' side of the note window's document.
class CThumbnailDocument : public INoteThumbnailDocument {
public:
    // Keeps a plain reference, so the document must outlive the thumbnail view that owns this
    // adapter; the destructor of CChildFrame deletes the views first for that reason.
    explicit CThumbnailDocument(CApplicationDoc& document) : m_document(document) {}
    ControlCore::NoteHelper* GetNoteHelper() const override { return m_document.GetNoteHelper(); }
    QString GetNotePath() const override {
        ControlCore::NoteHelper* note = m_document.GetNoteHelper();
        // With no note helper the path comes from the document itself, so the thumbnails still get
        // a path before a note is attached.
        return note != nullptr ? note->getCurrentNoteFullPath() : m_document.GetPathName();
    }
    int GetThumbnailMode() const override { return m_document.Record().viewMode; }
    // Changes the record only. Splitter rows, bars and tool pane follow the mode only when the
    // change goes through OnUmViewModeChange.
    void SetThumbnailMode(int mode) override { m_document.Record().viewMode = mode; }
    bool InitPageThumbnails(int count) override { return m_document.InitPageThumbnails(count); }
    int GetPageThumbnailCount() const override { return m_document.GetPageThumbnailCount(); }
    QImage GetPageThumbnailImage(int index) const override {
        return m_document.GetPageThumbnailImage(index);
    }
    int GetPageThumbnailValue(int index) const override {
        const CNoteThumbnailObject* entry = m_document.GetPageThumbnail(index);
        return entry != nullptr ? entry->Info().value : 0;
    }
    void SetPageThumbnailImage(QImage image, int index, int loaded) override {
        m_document.SetPageThumbnailImage(std::move(image), index, loaded);
    }
    int GetLoadedCount() const override { return m_document.Record().loadedCount; }

private:
    CApplicationDoc& m_document;
};

// The thumbnail view answering the route's command-state records.
class CRoutedThumbnailView : public CNoteThumbnailView {
public:
    using CNoteThumbnailView::CNoteThumbnailView;

protected:
    intptr_t OnCommandState(intptr_t wParam, int id) override {
        const intptr_t state = CNoteThumbnailView::OnCommandState(wParam, id);
        // The window's state queries ignore the message result and read m_enabled from the record,
        // so the answer has to be written there too. A sender may pass 0 instead of a record and
        // then gets the result alone.
        if (auto* ui = reinterpret_cast<CCmdUI*>(wParam)) ui->Enable(state != 0);
        return state;
    }
};

// The sketch-recording bar as the note window reads and sets it.
class CFrameRecordSketchBar : public CNoteRecordSketchBar, public INoteRecordSketchBar {
public:
    using CNoteRecordSketchBar::CNoteRecordSketchBar;
    // Both bases declare these names. The qualified calls pick the bar's own function; an
    // unqualified one would call this override again without end. Two calls go to members of
    // another name: IsButtonsEnabled reads HasRecording, and SetRecordEnabled sets the replay
    // state.
    bool IsRecording() const override { return CNoteRecordSketchBar::IsRecording(); }
    bool IsReplaying() const override { return CNoteRecordSketchBar::IsReplaying(); }
    bool IsButtonsEnabled() const override { return HasRecording(); }
    void ToggleRecord(int stop) override { CNoteRecordSketchBar::ToggleRecord(stop); }
    void SetRecordEnabled(int enabled) override { SetReplayState(enabled); }
    void SetButtonsEnabled(int enabled) override {
        CNoteRecordSketchBar::SetButtonsEnabled(enabled);
    }
};

}  // namespace

CChildFrameViews::~CChildFrameViews() = default;

QWidget* CChildFrameViews::CreateEditorView(CChildFrame&, CApplicationDoc& document) {
    auto* view = new CRoutedNoteEditView(document);
    // Pasted pages of a note with voice memos offer them in the check list.
    static CVoiceMemoSelectList voiceMemoSelectList;
    // The list is a function-level static, so the note windows share one object that is made with
    // the first editor and lives until the program ends. The views hold only its address.
    view->SetVoiceMemoSelectList(&voiceMemoSelectList);
    return view;
}
QWidget* CChildFrameViews::CreateThumbnailView(CChildFrame& frame, CApplicationDoc& document) {
    return new CRoutedThumbnailView(std::make_unique<CThumbnailDocument>(document), &frame);
}
QWidget* CChildFrameViews::CreateNavigationBar(CChildFrame&) {
    return new CNoteNavigationBar;
}
QWidget* CChildFrameViews::CreateVoicePlayBar(CChildFrame& frame) {
    auto* host = new CChildFrameVoiceHost(frame);
    auto* bar = new CNoteVoicePlayBar(host);
    // The bar becomes the host's owner. Child objects are deleted by the base class destructor, so
    // the host is still there while the bar's own destructor runs.
    host->setParent(bar);
    return bar;
}
QWidget* CChildFrameViews::CreateRecordSketchBar(CChildFrame& frame) {
    return new CFrameRecordSketchBar(&frame);
}
QWidget* CChildFrameViews::CreateFindReplaceBar(CChildFrame& frame) {
    auto* bar = new CNoteReplaceText(&frame);
    // The frame's Find next command asks it and runs it; a reset reaches it too.
    for (int message : {CNoteReplaceText::UM_RESET, CNoteReplaceText::UM_MAY_FIND_NEXT,
                        CNoteReplaceText::UM_FIND_NEXT})
        SubscribeWindowMessage(bar, message);
    return bar;
}

CChildFrame::CChildFrame(std::unique_ptr<CApplicationDoc> document, CChildFrameViews& views,
                         CMainFrame* frame)
    : m_document(std::move(document)), m_views(views), m_frame(frame) {
    // An accepted close deletes the window, and the note's document with it. Code that may run
    // after a close must not keep a bare pointer to this object.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ChildFrame"));
    RegisterCommands();
}

CChildFrame::~CChildFrame() {
    // The filter goes first: deleting the widgets below sends events through the application, and
    // eventFilter reads the document and the bars.
    qApp->removeEventFilter(this);
    // The views go before the document they point at.
    delete m_findReplaceBar.data();
    delete m_recordBar.data();
    // The body holds the splitter with both views, the navigation bar and the voice play bar, so
    // one delete removes them. The find bar and the recording bar have this window as parent and
    // are therefore deleted separately above.
    delete widget();
    m_document.reset();
}

// Builds the window's content and returns false when either view could not be made. In that case
// the view that was made is deleted, and m_viewsCreated stays unset, so SetRows does nothing.
bool CChildFrame::OnCreateClient() {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_splitter = new CKavelSpliteWnd(body);
    layout->addWidget(m_splitter, 1);
    setWidget(body);
    m_editor = m_views.CreateEditorView(*this, *m_document);
    m_thumbnails = m_views.CreateThumbnailView(*this, *m_document);
    if (m_editor.isNull() || m_thumbnails.isNull()) {
        delete m_editor.data();
        delete m_thumbnails.data();
        return false;
    }
    m_thumbnails->setMinimumSize(0, 0);
    m_editor->setMinimumSize(0, 0);
    // The order matters: SetRows and ResizeStrip take index 0 for the editor and index 1 for the
    // thumbnails.
    m_splitter->addWidget(m_editor);
    m_splitter->addWidget(m_thumbnails);
    // eventFilter lays the rows out again whenever the splitter is resized.
    m_splitter->installEventFilter(this);
    m_viewsCreated = true;
    m_activePane = m_editor;
    // The navigation bar floats over the editor, near the bottom of the client area.
    if ((m_navigationBar = m_views.CreateNavigationBar(*this))) {
        m_navigationBar->setParent(body);
        if (auto* bar = qobject_cast<CNoteNavigationBar*>(m_navigationBar.data())) {
            const intptr_t status = SendToMainFrame(UM_GET_STATUS_BAR_HEIGHT, 0, 0);
            // Only an answer from 1 to 9999 is taken as a height. Anything else, for example 0
            // because nobody answered, places the bar as if there were no status bar.
            bar->SetStatusHeight(status > 0 && status < 10000 ? static_cast<int>(status) : 0);
            bar->SetView(qobject_cast<CNoteEditView*>(m_editor.data()));
        }
        // Giving a widget a new parent hides it in Qt, so it has to be shown again, and raised to
        // lie above the splitter.
        m_navigationBar->show();
        m_navigationBar->raise();
    }
    // The voice play bar floats over the editor's top right.
    if ((m_voicePlayBar = m_views.CreateVoicePlayBar(*this))) {
        m_voicePlayBar->setParent(body);
        // Stays hidden until UpdateVoicePlayBar finds a voice memo in the note.
        m_voicePlayBar->hide();
    }
    if ((m_recordBar = m_views.CreateRecordSketchBar(*this))) {
        // The parent is the window and not the body, which message 1399 relies on when it turns a
        // screen position into this window's coordinates to move the bar.
        m_recordBar->setParent(this);
        m_recordBar->hide();
    }
    // Keys are looked at before the frame's accelerators take them.
    qApp->installEventFilter(this);
    return true;
}

void CChildFrame::InitialUpdateFrame(bool makeVisible) {
    // The add-page mode the user last chose: 1 and 2 are kept, anything else asks.
    const int stored = Profile()->value(QLatin1String(kAddPageKey), 0).toInt();
    // A stored 3, or text that is no number, becomes 0. closeEvent writes the mode back under the
    // same key.
    m_document->Record().addPageMode = stored == 1 || stored == 2 ? stored : 0;
    if (!makeVisible) return;
    if (mdiArea() != nullptr) {
        showMaximized();
        mdiArea()->setActiveSubWindow(this);
    } else {
        show();
    }
    // Comes last because SetRows divides the splitter's present height, which is right only once
    // the window has been shown at its size.
    SetRows(m_document->Record().viewMode);
}

// Uses the document template's ini file when it names one and the application's default settings
// otherwise. Reading and writing both come through here, so the add-page mode is looked for where
// it was stored. The caller owns the object, and its destructor writes pending changes out.
std::unique_ptr<QSettings> CChildFrame::Profile() const {
    CKavelMultiDocTemplate* docTemplate = m_document ? m_document->GetDocTemplate() : nullptr;
    if (docTemplate != nullptr && !docTemplate->GetProfileFile().isEmpty())
        return std::make_unique<QSettings>(docTemplate->GetProfileFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>();
}

// Casts across from the widget to the command target. The result is null when there is no editor
// or when the views object supplied one that takes no commands.
CCommandTarget* CChildFrame::GetRouteView() {
    return dynamic_cast<CCommandTarget*>(m_editor.data());
}

// The pane that holds the keyboard focus wins. When the focus is elsewhere, in the library or a
// tool pane for example, the pane last set by SetActivePane counts, so a click on a toolbar does
// not change the target of a command.
QWidget* CChildFrame::GetActivePane() const {
    if (m_splitter != nullptr) {
        QWidget* focus = QApplication::focusWidget();
        if (!m_thumbnails.isNull() && focus != nullptr &&
            (focus == m_thumbnails || m_thumbnails->isAncestorOf(focus)))
            return m_thumbnails.data();
        if (!m_editor.isNull() && focus != nullptr &&
            (focus == m_editor || m_editor->isAncestorOf(focus)))
            return m_editor.data();
    }
    return m_activePane.data();
}

void CChildFrame::SetActivePane(QWidget* pane) {
    if (pane == nullptr) return;
    m_activePane = pane;
    // The pane is remembered even while it is hidden, but only a visible one is given the focus.
    if (pane->isVisible()) pane->setFocus();
}

void CChildFrame::UpdateNavigationBar() {
    if (auto* bar = qobject_cast<CNoteNavigationBar*>(m_navigationBar.data())) bar->UpdateButtons();
}

bool CChildFrame::IsNoteReady() const {
    ControlCore::NoteHelper* note = m_document ? m_document->GetNoteHelper() : nullptr;
    return note != nullptr && note->isConstructed();
}

bool CChildFrame::IsLibraryFocused() const {
    return !m_frame.isNull() && m_frame->IsLibraryFocused(0);
}

INoteRecordSketchBar* CChildFrame::RecordBar() const {
    return dynamic_cast<INoteRecordSketchBar*>(m_recordBar.data());
}

void CChildFrame::ShowBar(QWidget* bar, bool show) {
    if (bar != nullptr) bar->setVisible(show);
}

intptr_t CChildFrame::SendToEditor(int message, intptr_t wParam, intptr_t lParam) {
    // Without an editor the answer is 0, which the command-state functions read as disabled.
    if (m_splitter == nullptr || m_editor.isNull()) return 0;
    return SendKavelMessage(m_editor.data(), message, wParam, lParam, {}, 0);
}

// The receiver has finished when this returns, so callers may pass the address of a local, as
// OnMDIActivate does with the note's path. PostToMainFrame is for work that can wait and must not
// be given such an address.
intptr_t CChildFrame::SendToMainFrame(int message, intptr_t wParam, intptr_t lParam) {
    return SendKavelMessage(m_frame.data(), message, wParam, lParam, {}, 0);
}

void CChildFrame::PostToMainFrame(int message, intptr_t wParam, intptr_t lParam) {
    PostKavelMessage(m_frame.data(), message, wParam, lParam);
}

// Closes panels in two places: the note's own object panel and the one held by the editor's
// connector. Nothing happens until the note is constructed, so this can be called at any stage of
// opening or closing.
void CChildFrame::CloseObjectPanel() {
    ControlCore::NoteHelper* note = m_document ? m_document->GetNoteHelper() : nullptr;
    if (note == nullptr || !note->isConstructed()) return;
    note->closeObjectPanel();
    // The editor's panel connector closes the on-canvas panel, whatever its touch state.
    CObjectPanelConnector* connector = CObjectPanelConnector::ForView(m_editor.data());
    if (ControlCore::ObjectPanelManager* panels =
            connector ? connector->getPanelManager() : nullptr)
        panels->forceCloseObjectPanel();
}

bool CChildFrame::IsActiveChild() const {
    return !m_frame.isNull() && m_frame->GetActiveChild() == this;
}

// Shares the splitter's present height between editor and thumbnails: the whole height to one of
// them in modes 0 and 2, a strip of kStripHeight at the bottom in mode 1. Another mode leaves the
// rows as they are.
void CChildFrame::SetRows(int mode) {
    if (!m_viewsCreated || m_splitter == nullptr) return;
    const int h = m_splitter->height();
    switch (mode) {
        case 0:
            m_splitter->setSizes({h, 0});
            break;
        case 1:
            m_splitter->setSizes({h - kStripHeight, kStripHeight});
            break;
        case 2:
            m_splitter->setSizes({0, h});
            break;
        default:
            break;
    }
}

void CChildFrame::ResizeStrip(int delta) {
    if (m_splitter == nullptr) return;
    QList<int> rows = m_splitter->sizes();
    if (rows.size() != 2) return;
    // Added up in 64 bits so that a large delta cannot overflow before the check. Both limits are
    // exclusive, and a step outside them is refused, not clipped. Rows of 700 and 200 with a delta
    // of 30 become 670 and 230, if 230 lies between the limits; the sum does not change.
    const long long strip = static_cast<long long>(rows[1]) + delta;
    if (strip <= kMinStripHeight || strip >= kMaxStripHeight) return;
    rows[0] -= delta;
    rows[1] = static_cast<int>(strip);
    m_splitter->setSizes(rows);
}

// Names the commands that stay with the note while the library has the focus. Undo and redo are in
// the list, cut, copy, paste and delete are not, so those act on the library's selection.
bool CChildFrame::IsCommandOfNote(int id) {
    static constexpr int kNoteCommands[] = {
        ID_VIEW_FIT_WIDTH,    ID_FILE_SAVE_ALL,     ID_FILE_CLOSE_ALL,     ID_VIEW_NORMAL,
        ID_VIEW_SIDE_BY_SIDE, ID_VIEW_ZOOM_TO,      ID_FILE_SEND_TO,       ID_VIEW_FIT_WINDOW,
        ID_FILE_SAVE_NOTE,    ID_FILE_SAVE_NOTE_AS, ID_TB_PRINT,           ID_TB_UNDO,
        ID_TB_REDO,           ID_FILE_PRINT,        ID_FILE_PRINT_PREVIEW, ID_EDIT_UNDO,
        ID_EDIT_REDO,         ID_TB_SEND_TO};
    for (int note : kNoteCommands) {
        if (note == id) return true;
    }
    return false;
}

void CChildFrame::RegisterCommands() {
    // Editing commands go to the library while it has the focus, unless they are the note's.
    auto editing = [this](int id) {
        if (IsLibraryFocused() && !IsCommandOfNote(id)) {
            m_frame->RunLibraryCommand(id);
            return;
        }
        RouteNoteCommand(id);
    };
    // A range covers each id between its two ends, so a new id numbered in between is routed here
    // without further code.
    OnCommandRange(ID_EDIT_COPY, ID_EDIT_REDO, editing);
    OnCommandRange(ID_TB_UNDO, ID_TB_DELETE, editing);
    // Needs no IsCommandOfNote test, because delete is not in that list.
    OnCommandId(ID_EDIT_DELETE, [this](int id) {
        if (IsLibraryFocused()) {
            m_frame->RunLibraryCommand(id);
            return;
        }
        RouteNoteCommand(id);
    });
    for (int id : {ID_VIEW_FIT_WIDTH, ID_VIEW_NORMAL, ID_VIEW_SIDE_BY_SIDE, ID_VIEW_ZOOM_TO,
                   ID_FILE_SEND_TO, ID_VIEW_FIT_WINDOW, ID_FILE_SAVE_NOTE, ID_FILE_SAVE_NOTE_AS,
                   ID_TB_SAVE, ID_TB_SAVE_AS, ID_TB_SAVE_ALL, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        OnCommandId(id, [this](int cmd) { RouteNoteCommand(cmd); });
    // The My menu's Send to runs the note window's own Send to.
    OnCommandId(ID_TB_SEND_TO, [this](int) {
        // The toolbar's id is exchanged for the menu's before it is routed, because
        // RouteNoteCommand and the editor are asked under that id. The focus then returns from the
        // toolbar to the note window.
        RouteNoteCommand(ID_FILE_SEND_TO);
        setFocus();
    });
    OnUpdateId(ID_TB_SEND_TO, [this](CCmdUI& ui) {
        // The first test only says that the note is ready, since GetNoteCommandState gives true
        // for this id. The editor's answer decides the rest.
        ui.Enable(GetNoteCommandState(ID_FILE_SEND_TO) &&
                  SendToEditor(UM_NOTE_COMMAND_STATE, 0, ID_FILE_SEND_TO) != 0);
    });
    OnCommandId(ID_TB_PRINT, [this](int) {
        ORVI_LOG(1, kLogPrefix, "CChildFrame::OnMyMenuPrint()");
        RouteNoteCommand(ID_FILE_PRINT);
        setFocus();
    });
    // The mode is the distance from the first id, so the three ids must be consecutive in this
    // order. The modes are then 0, 1 and 2, which are the values InitialUpdateFrame accepts.
    for (int id : {ID_ADD_PAGE_ASK, ID_ADD_PAGE_BLANK, ID_ADD_PAGE_TEMPLATE}) {
        OnCommandId(id,
                    [this](int cmd) { m_document->Record().addPageMode = cmd - ID_ADD_PAGE_ASK; });
        OnUpdateId(id, [this](CCmdUI& ui) {
            ui.Enable(true);
            ui.SetRadio(m_document->Record().addPageMode == ui.m_nID - ID_ADD_PAGE_ASK);
        });
    }
    // Switches between modes 0 and 1. The last argument asks for the rows to be laid out again. In
    // mode 2 the update handler keeps the command disabled.
    OnCommandId(ID_VIEW_THUMBNAIL_PANEL, [this](int) {
        SendKavelMessage(this, UM_VIEW_MODE_CHANGE, m_document->Record().viewMode == 1 ? 0 : 1, 1);
    });
    for (int id : {ID_VIEW_LEFT_PANEL, ID_VIEW_EDITING_TOOLBARS, ID_VIEW_STATUS_BAR}) {
        OnCommandId(id, [this](int cmd) { SendToMainFrame(UM_RUN_VIEW_COMMAND, cmd, 0); });
        OnUpdateId(id, [this](CCmdUI& ui) {
            // The record's address is sent, not posted, so the main frame has filled it in before
            // this handler returns.
            SendToMainFrame(UM_UPDATE_VIEW_COMMAND, reinterpret_cast<intptr_t>(&ui), 0);
        });
    }
    OnCommandId(ID_EDIT_FIND_NEXT, [](int) { SendToSubscribedWindows(1276, 0, 0); });
    OnUpdateId(ID_EDIT_FIND_NEXT, [](CCmdUI& ui) {
        // Subscribers set the value through its address. If none of them does, for example because
        // no find bar has been made yet, it stays 0 and the command is disabled.
        int enabled = 0;
        SendToSubscribedWindows(1275, reinterpret_cast<intptr_t>(&enabled), 0);
        ui.Enable(enabled != 0);
    });
    OnUpdateId(ID_VIEW_THUMBNAIL_PANEL, [this](CCmdUI& ui) {
        ui.Enable(m_document->Record().viewMode != 2);
        ui.SetCheck(m_document->Record().viewMode == 1 ? 1 : 0);
    });

    // States: the library's while it has the focus, else the note's.
    auto state = [this](CCmdUI& ui) {
        if (IsLibraryFocused() && !IsCommandOfNote(ui.m_nID)) {
            ui.Enable(m_frame->IsLibraryCommandEnabled(ui.m_nID));
            return;
        }
        ui.Enable(GetNoteCommandState(ui.m_nID));
    };
    OnUpdateRange(ID_EDIT_COPY, ID_EDIT_REDO, state);
    OnUpdateRange(ID_TB_UNDO, ID_TB_DELETE, state);
    for (int id : {ID_VIEW_FIT_WIDTH, ID_VIEW_NORMAL, ID_VIEW_SIDE_BY_SIDE, ID_VIEW_ZOOM_TO,
                   ID_FILE_SEND_TO, ID_VIEW_FIT_WINDOW, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        OnUpdateId(id, state);
    OnUpdateId(ID_EDIT_DELETE, [this](CCmdUI& ui) {
        if (IsLibraryFocused()) {
            ui.Enable(m_frame->IsLibraryCommandEnabled(ui.m_nID));
            return;
        }
        ui.Enable(GetNoteCommandState(ui.m_nID));
    });
    // Only the library decides about new notes, wherever the focus is; without a main frame both
    // commands are disabled.
    for (int id : {ID_FILE_NEW_NOTE, ID_FILE_NEW_NOTE_TEMPLATE}) {
        OnUpdateId(id, [this](CCmdUI& ui) {
            ui.Enable(!m_frame.isNull() && m_frame->IsLibraryCommandEnabled(ui.m_nID));
        });
    }
}

// Carries out a command on this note and returns 1 when it was taken. The result is 0 when the
// note is not ready or the id is not handled here, in which case nothing has been done.
int CChildFrame::RouteNoteCommand(int id) {
    if (!IsNoteReady()) return 0;
    QWidget* active = GetActivePane();
    const bool thumbnails = active != nullptr && active == m_thumbnails.data();
    // Editing commands go to the active pane: the editor by its message, the thumbnail view as
    // the command itself.
    auto inActivePane = [&](int editorMessage) {
        if (thumbnails)
            SendKavelMessage(m_thumbnails.data(), UM_RUN_NOTE_COMMAND, 0, id);
        else
            SendToEditor(editorMessage, 0, 0);
    };
    switch (id) {
        case ID_VIEW_FIT_WIDTH:
        case ID_VIEW_NORMAL:
        case ID_VIEW_ZOOM_TO:
        case ID_FILE_SEND_TO:
        case ID_VIEW_FIT_WINDOW:
        case ID_FILE_SAVE_NOTE:
        case ID_FILE_SAVE_NOTE_AS:
        case ID_TB_SAVE:
        case ID_TB_SAVE_AS:
            SendToEditor(UM_RUN_NOTE_COMMAND, 0, id);
            return 1;
        case ID_FILE_PRINT:
        case ID_FILE_PRINT_PREVIEW:
            ORVI_LOG(1, kLogPrefix,
                     id == ID_FILE_PRINT ? "CChildFrame::OnFilePrint()"
                                         : "CChildFrame::OnFilePrintPreview()");
            // The open panel is closed and recording or replay stopped before the editor prints,
            // so neither is still running while the pages are put out.
            CloseObjectPanel();
            StopRecordingAndReplay();
            SendToEditor(UM_RUN_NOTE_COMMAND, 0, id);
            return 1;
        case ID_VIEW_SIDE_BY_SIDE: {
            // With fewer than two tab groups the command splits (1), with two or more it joins
            // them (0). The request is posted, so the windows are moved only after this command
            // has finished.
            const bool split = m_frame.isNull() || m_frame->GetTabGroups().size() < 2;
            PostToMainFrame(UM_MOVE_TABS, split ? 1 : 0, 0);
            return 1;
        }
        case ID_EDIT_DELETE:
        case ID_TB_DELETE:
            inActivePane(UM_EDIT_DELETE);
            return 1;
        case ID_TB_CUT:
        case ID_EDIT_CUT:
            inActivePane(UM_EDIT_CUT);
            return 1;
        case ID_TB_COPY:
        case ID_EDIT_COPY:
            inActivePane(UM_EDIT_COPY);
            return 1;
        case ID_TB_PASTE:
        case ID_EDIT_PASTE:
            inActivePane(UM_EDIT_PASTE);
            return 1;
        case ID_EDIT_SELECT_ALL:
            inActivePane(UM_EDIT_SELECT_ALL);
            return 1;
        case ID_TB_UNDO:
        case ID_EDIT_UNDO:
        case ID_TB_REDO:
        case ID_EDIT_REDO: {
            // Panel, recording and replay end before the note's content changes under them.
            CloseObjectPanel();
            StopRecordingAndReplay();
            const bool undo = id == ID_TB_UNDO || id == ID_EDIT_UNDO;
            // The editor knows undo and redo by the menu's ids, so the toolbar's ids are mapped to
            // them.
            SendToEditor(UM_RUN_NOTE_COMMAND, 0, undo ? ID_EDIT_UNDO : ID_EDIT_REDO);
            SendKavelMessage(this, UM_REFRESH_PAGE_THUMBNAIL, 0, 0);
            // Closing the panel or using the toolbar can take the focus away; setting the active
            // pane again gives it back.
            if (QWidget* pane = GetActivePane()) SetActivePane(pane);
            return 1;
        }
        case ID_TB_SAVE_ALL:
            // Saving all notes is the application's work and not this window's. The command goes
            // straight to its handler, and without such a target nothing happens.
            if (auto* app = dynamic_cast<CCommandTarget*>(QCoreApplication::instance()))
                app->OnCommand(ID_FILE_SAVE_ALL);
            return 1;
        case ID_EDIT_FIND:
            // Find has three targets. With the library focused its own search opens; with the
            // library's search field focused the command is swallowed, so the typing place is
            // kept; otherwise the note's find bar opens.
            if (IsLibraryFocused()) {
                SendToLibraryBar(UM_LIBRARY_FIND, 0, 0);
                return 1;
            }
            if (!m_frame.isNull() && m_frame->IsLibrarySearchFocused()) return 1;
            CloseObjectPanel();
            StopRecordingAndReplay();
            // The first argument tells the find bar what to do: 1 and 2 are find in the editor and
            // in the page list, 3 and 4 below are replace in the same two.
            SendKavelMessage(this, UM_FIND_REPLACE, m_document->Record().viewMode == 2 ? 2 : 1, 0);
            return 1;
        case ID_EDIT_REPLACE:
            CloseObjectPanel();
            StopRecordingAndReplay();
            SendKavelMessage(this, UM_FIND_REPLACE, m_document->Record().viewMode == 2 ? 4 : 3, 0);
            return 1;
        default:
            return 0;
    }
}

// Tells whether a command can be used now. It is asked whenever menus and toolbars are updated, so
// it must change nothing. An id not listed gives false.
bool CChildFrame::GetNoteCommandState(int id) {
    if (!IsNoteReady()) return false;
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    QWidget* active = GetActivePane();
    const bool thumbnails = active != nullptr && active == m_thumbnails.data();
    switch (id) {
        case ID_VIEW_FIT_WIDTH:
        case ID_VIEW_NORMAL:
        case ID_VIEW_SIDE_BY_SIDE:
        case ID_VIEW_ZOOM_TO:
        case ID_VIEW_FIT_WINDOW: {
            // The zoom and layout commands are off while a replay runs, whether the note or the
            // recording bar reports it. The editor is asked only when neither does.
            const bool replaying = note->getReplayState() == 1 ||
                                   (RecordBar() != nullptr && RecordBar()->IsReplaying());
            return !replaying && SendToEditor(UM_NOTE_COMMAND_STATE, 0, id) != 0;
        }
        case ID_EDIT_DELETE:
        case ID_TB_COPY:
        case ID_TB_PASTE:
        case ID_TB_DELETE:
        case ID_EDIT_COPY:
        case ID_EDIT_PASTE:
        case ID_EDIT_SELECT_ALL:
            if (thumbnails) {
                // The thumbnail view answers through a record, so a temporary one is made and its
                // m_enabled read after the call. The message result is not used.
                CCmdUI ui(id);
                SendKavelMessage(m_thumbnails.data(), 1234, reinterpret_cast<intptr_t>(&ui), id);
                return ui.m_enabled;
            }
            return SendToEditor(UM_NOTE_COMMAND_STATE, 0, id) != 0;
        case ID_TB_CUT:
        case ID_EDIT_CUT:
            // Pages cannot be cut in the thumbnail pane, so cut is off there without asking.
            return !thumbnails && SendToEditor(UM_NOTE_COMMAND_STATE, 0, id) != 0;
        case ID_FILE_SEND_TO:
        case ID_TB_PRINT:
        case ID_FILE_PRINT:
        case ID_EDIT_FIND:
            return true;
        case ID_FILE_PRINT_PREVIEW:
        case ID_TB_UNDO:
        case ID_EDIT_UNDO:
        case ID_TB_REDO:
        case ID_EDIT_REDO:
            return SendToEditor(UM_NOTE_COMMAND_STATE, 0, id) != 0;
        case ID_EDIT_REPLACE:
            return m_document->Record().viewMode != 2;
        default:
            return false;
    }
}

// The toolbar's version of the state query. Undo and redo are asked of the editor under the menu's
// ids, even when the thumbnails are active; ids from cut to delete go to the active pane, and any
// other id gives false.
bool CChildFrame::GetToolbarCommandState(int id) {
    if (!IsNoteReady()) return false;
    if (id == ID_TB_UNDO || id == ID_TB_REDO)
        return SendToEditor(UM_NOTE_COMMAND_STATE, 0,
                            id == ID_TB_UNDO ? ID_EDIT_UNDO : ID_EDIT_REDO) != 0;
    if (id < ID_TB_CUT || id > ID_TB_DELETE) return false;
    if (GetActivePane() == m_thumbnails.data()) {
        CCmdUI ui(id);
        SendKavelMessage(m_thumbnails.data(), 1234, reinterpret_cast<intptr_t>(&ui), id);
        return ui.m_enabled;
    }
    return SendToEditor(UM_NOTE_COMMAND_STATE, 0, id) != 0;
}

// Ends a sketch recording and then any replay, of the note or of the bar. Many actions that change
// the page, the view or the window call it first, so it must do no harm when nothing is running.
// The result is 0 only when no note is ready.
int CChildFrame::StopRecordingAndReplay() {
    if (!IsNoteReady()) return 0;
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    INoteRecordSketchBar* bar = RecordBar();
    if (bar != nullptr && bar->IsRecording()) bar->ToggleRecord(1);
    // With nothing being replayed it stops here, so the tag bar is not enabled needlessly: in mode
    // 2 it has to stay disabled.
    if (note->getReplayState() == 0 && (bar == nullptr || !bar->IsReplaying())) return 1;
    note->stopReplay();
    if (bar != nullptr) bar->SetRecordEnabled(0);
    SendToMainFrame(UM_ENABLE_TAG_BAR, 1, 0);
    return 1;
}

// Shows the bar only if the note has a voice memo and the page is visible, so not in mode 2. It
// does not ask whether this window is the active one; callers that can run in the background check
// that themselves.
int CChildFrame::UpdateVoicePlayBar() {
    if (!IsNoteReady()) return 0;
    const bool show =
        m_document->Record().viewMode != 2 && m_document->GetNoteHelper()->hasVoiceMemo();
    ShowBar(m_voicePlayBar.data(), show);
    return 1;
}

int CChildFrame::OnUmViewModeChange(int mode, int resizeRows) {
    ORVI_LOG(1, kLogPrefix, "CChildFrame::OnUmViewModeChange() : view = %d, result = %d", mode,
             resizeRows);
    if (!m_document || m_frame.isNull()) return 0;
    NoteDocRecord& record = m_document->Record();
    const int oldMode = record.viewMode;
    // The record is changed before the bars are updated, because UpdateVoicePlayBar reads the mode
    // from it. The old mode is kept above, since the steps below depend on where the change came
    // from.
    record.viewMode = mode;
    CloseObjectPanel();
    StopRecordingAndReplay();
    INoteRecordSketchBar* bar = RecordBar();
    // An inactive window changes its rows but shows no bars; OnMDIActivate shows them when the
    // window comes to the front.
    const bool active = IsActiveChild();
    switch (mode) {
        case 0:
            if (active) {
                if (bar != nullptr && bar->IsButtonsEnabled()) ShowBar(m_recordBar.data(), true);
                ShowBar(m_navigationBar.data(), true);
                UpdateVoicePlayBar();
            }
            SetRows(0);
            SetActivePane(m_editor.data());
            // Mode 2 turned the tag bar and the tool pane off, so leaving it turns them on again.
            if (oldMode == 2) {
                SendToMainFrame(UM_ENABLE_TAG_BAR, 1, 0);
                PostToMainFrame(UM_SHOW_TOOL_PANE, 1, 1);
            }
            break;
        case 1:
            if (active) {
                if (bar != nullptr && bar->IsButtonsEnabled()) ShowBar(m_recordBar.data(), true);
                ShowBar(m_navigationBar.data(), false);
                UpdateVoicePlayBar();
            }
            // A caller passes 0 when the splitter already has the wanted rows, and the strip then
            // keeps its present height.
            if (resizeRows != 0) SetRows(1);
            SendToMainFrame(UM_ENABLE_TAG_BAR, 1, 0);
            if (oldMode == 2) PostToMainFrame(UM_SHOW_TOOL_PANE, 1, 1);
            break;
        case 2:
            // The bars are hidden even in an inactive window, since they belong to the editor,
            // which has no room in this mode.
            ShowBar(m_navigationBar.data(), false);
            ShowBar(m_recordBar.data(), false);
            ShowBar(m_voicePlayBar.data(), false);
            if (resizeRows != 0) SetRows(2);
            SetActivePane(m_thumbnails.data());
            PostToMainFrame(UM_SHOW_TOOL_PANE, 0, 0);
            SendToMainFrame(UM_ENABLE_TAG_BAR, 0, 0);
            break;
        default:
            break;
    }
    SendKavelMessage(m_thumbnails.data(), UM_VIEW_MODE_CHANGE, mode, 0);
    // The find bar hears of the change only when the page list is entered or left. From 1 to 2
    // sends 2, from 2 to 0 sends 1, and from 0 to 1 sends nothing.
    if ((oldMode == 2 || mode == 2) && oldMode != mode)
        SendKavelMessage(this, UM_FIND_REPLACE_MODE, mode == 2 ? 2 : 1, 0);
    return 1;
}

// Called when the window gains or loses activation. The first half sets this window's own bars and
// the shared tag bar and tool pane; the second looks at which windows are involved, to tell a
// change between notes from the first note opened or the last one left.
void CChildFrame::OnMDIActivate(bool activate, CChildFrame* activated, CChildFrame* deactivated) {
    if (!m_document) return;
    CloseObjectPanel();
    StopRecordingAndReplay();
    CKavelMultiDocTemplate* docTemplate = m_document->GetDocTemplate();
    const int mode = m_document->Record().viewMode;
    if (activate) {
        // While the template is still opening a note the library is not told about it; that notice
        // is left out here, not put off.
        if (docTemplate == nullptr || !docTemplate->IsOpening()) {
            const QString path = m_document->GetPathName();
            SendToMainFrame(UM_LIBRARY_NOTIFY, 0, reinterpret_cast<intptr_t>(&path));
        }
        PostToMainFrame(UM_RELOAD_TAG_BAR, 0, 0);
        if (INoteRecordSketchBar* bar = RecordBar(); bar != nullptr && !bar->IsRecording()) {
            // In mode 2 the recording bar stays hidden even if it has a recording.
            ShowBar(m_recordBar.data(), bar->IsButtonsEnabled() && mode != 2);
            bar->SetButtonsEnabled(bar->IsButtonsEnabled() ? 1 : 0);
        }
        if (mode == 0) ShowBar(m_navigationBar.data(), true);
        UpdateNavigationBar();
        if (mode == 0 || mode == 1) {
            PostToMainFrame(UM_SHOW_TOOL_PANE, 1, 1);
            PostToMainFrame(UM_REFRESH_TOOL_PANE, 0, 0);
        } else {
            PostToMainFrame(UM_SHOW_TOOL_PANE, 0, 0);
        }
        SendToMainFrame(UM_ENABLE_TAG_BAR, mode == 0 || mode == 1 ? 1 : 0, 0);
        UpdateVoicePlayBar();
        SendToMainFrame(UM_ENSURE_TOOL_PANE, 0, 0);
    } else {
        ShowBar(m_navigationBar.data(), false);
        ShowBar(m_recordBar.data(), false);
        ShowBar(m_voicePlayBar.data(), false);
        // The find bar is a window of its own, so it would stay on the screen after the note it
        // belongs to has gone to the back.
        SendKavelMessage(this, UM_FIND_REPLACE_SHOW, 0, 0);
    }
    if (m_frame.isNull()) return;
    // Both windows given means a change from one note to another, only the left one means that no
    // note follows, and only the new one means that none was active before.
    if (activated != nullptr && deactivated != nullptr) {
        if (mode != 2) PostToMainFrame(UM_CREATE_TAG_BAR, 0, 0);
    } else if (deactivated != nullptr) {
        // Looks through the tab groups for another subwindow that is not hidden. This window is
        // skipped, because it may still be listed while it closes.
        bool noteLeft = false;
        for (QMdiArea* group : m_frame->GetTabGroups()) {
            for (QMdiSubWindow* sub : group->subWindowList())
                noteLeft = noteLeft || (sub != this && !sub->isHidden());
        }
        if (!noteLeft) {
            m_frame->CloseStatusBarTools();
            PostToMainFrame(UM_SHOW_TOOL_PANE, 0, 0);
            // Posted without a path, which tells the library that no note is active any more.
            PostToMainFrame(UM_LIBRARY_NOTIFY, 0, 0);
        } else if (mode == 2) {
            m_frame->CloseStatusBarTools();
            PostToMainFrame(UM_SHOW_TOOL_PANE, 0, 0);
        }
    } else if (activated != nullptr && mode != 2) {
        PostToMainFrame(UM_CREATE_TAG_BAR, 0, 0);
        PostToMainFrame(UM_SHOW_TOOL_PANE, 1, 1);
    }
}

int CChildFrame::AskSaveChanges() {
    CYesNoCancelDialog box(this);
    // With several notes changed, the question says which one it is about.
    QString name =
        m_document != nullptr ? QFileInfo(m_document->GetPathName()).completeBaseName() : QString();
    // The path gives the name up to the last dot, so "Trip.v2.kvx" is shown as "Trip.v2". A note
    // without a path is named by its title, and only with neither does the question go without a
    // name.
    if (name.isEmpty() && m_document != nullptr) name = m_document->GetTitle();
    box.m_strMessage =
        name.isEmpty()
            ? QCoreApplication::translate("Kavel", "Do you want to save changes?")
            : QCoreApplication::translate("Kavel", "Do you want to save changes to \"%1\"?")
                  .arg(name);
    box.Prepare();
    return box.exec();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // The first accepted close has already saved or discarded the note, so a second close event
    // passes straight through and asks nothing again.
    if (m_closing) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // Stored before the question, so the add-page mode is kept even when the user cancels the
    // close.
    Profile()->setValue(QLatin1String(kAddPageKey), m_document->Record().addPageMode);
    ControlCore::NoteHelper* note = m_document->GetNoteHelper();
    if (m_viewsCreated) {
        // Recording, replay and panel end first, so that a change they still make to the note is
        // seen by isNoteChanged below.
        StopRecordingAndReplay();
        CloseObjectPanel();
        delete m_findReplaceBar.data();
    }
    if (note != nullptr && note->isConstructed()) {
        if (note->isNoteChanged()) {
            const int answer = AskSaveChanges();
            if (answer == IDOK) {
                // The save runs along the route as the menu's Save does; a save that leaves the
                // note changed failed, and the window stays with its changes.
                SendToEditor(UM_RUN_NOTE_COMMAND, 0, ID_FILE_SAVE_NOTE);
                if (m_document->GetNoteHelper() != nullptr && note->isNoteChanged()) {
                    ORVI_LOG(0, kLogPrefix, "The note was not saved: its window stays open");
                    event->ignore();
                    return;
                }
            } else if (answer == IDNO) {
                // A new note that the user does not keep loses its file too; for an older note
                // only the unsaved changes are dropped.
                if (note->isNoteNewlyCreated())
                    DiscardNewNote();
                else
                    note->discardCurrentNote();
            } else {
                event->ignore();
                return;
            }
        } else if (note->isNoteNewlyCreated()) {
            DiscardNewNote();
        }
    }
    m_closing = true;
    QMdiSubWindow::closeEvent(event);
}

// Removes a note that was created in this window: its open state, its file, its database row and
// its thumbnails, and then refreshes the library. The order is strict, because the folder has to
// be read while the row exists and the listeners must leave before the note is discarded.
void CChildFrame::DiscardNewNote() {
    ControlCore::NoteHelper* note = m_document ? m_document->GetNoteHelper() : nullptr;
    if (note == nullptr) return;
    // Copied now, since the note can no longer be asked once it has been discarded and closed.
    const QString path = note->getCurrentNoteFullPath();
    const std::string path8 = path.toStdString();
    // The folder watcher must not report the removal done here; the list is cleared only at the
    // very end, after the library has been told.
    AddWatcherIgnorePath(path);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The folder is taken while the note's row is there, so the library refreshes the folder
    // the note was in.
    std::string folder;
    if (!FileInfo::getFolderPath(path8, folder)) folder = QFileInfo(path).path().toStdString();
    // The editor's in-place operations end and its listeners leave the note before it goes.
    if (auto* view = qobject_cast<CNoteEditView*>(m_editor.data())) view->DetachNote();
    note->detachPageDoc();
    note->discardCurrentNote();
    m_document->CloseNote();
    std::error_code ec;
    // With an error code the call does not throw, and a file that was never written is no failure.
    // The database row is removed after it in either case.
    std::filesystem::remove(path8, ec);
    FileDbOperation::fileDeleteComplete(path8);
    m_document->ClearPageThumbnails();
    // The data root is left out, so only a real folder gets a new modified time.
    if (!folder.empty() && folder != LibraryContext::current().paths().dataRoot)
        RowRefresh::updateModifiedTime(folder);
    QApplication::restoreOverrideCursor();
    const int viewType =
        m_frame.isNull() ? 0 : static_cast<int>(SendToMainFrame(UM_GET_LIBRARY_VIEW_TYPE, 0, 0));
    if (viewType != 8 && viewType != 9) {
        // Kept in a local because its address travels with the message; it has to live until the
        // call returns.
        const QString folderText = QString::fromStdString(folder);
        if (!m_frame.isNull())
            m_frame->SendToLibraryWindow(UM_LIBRARY_FILES_CHANGED, 3,
                                         reinterpret_cast<intptr_t>(&folderText));
    }
    ClearWatcherIgnoreList();
}

// Serves the splitter and, as a filter on the application, sees the events of other objects too.
// The tests must therefore be quick, and events not meant for it must return false, or other
// widgets would stop working.
bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_splitter && event->type() == QEvent::Resize) {
        // Sizes are set again from the mode, so after a resize a strip the user had dragged is
        // back at its standard height.
        SetRows(m_document->Record().viewMode);
        if (auto* bar = qobject_cast<CNoteVoicePlayBar*>(m_voicePlayBar.data())) bar->Place();
        // A window squeezed below 260 by 500 asks for the tab groups to be joined, unless the
        // whole work area is narrow or there is only one group. 240 by 700 qualifies, 260 by 500
        // does not, and a size of 0 does not count.
        if (!m_frame.isNull() &&
            ((width() >= 1 && width() <= 259) || (height() >= 1 && height() <= 499)) &&
            SendToMainFrame(UM_IS_WORK_AREA_NARROW, 0, 0) == 0 &&
            m_frame->GetTabGroups().size() > 1)
            PostToMainFrame(UM_MOVE_TABS, 0, 0);
        return false;
    }
    // Before the frame's accelerators: while the library has the focus its editing keys reach
    // it, and Ctrl+Z or Ctrl+Y with the left button held is no undo or redo.
    if (event->type() == QEvent::ShortcutOverride && IsActiveChild()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const int k = key->key();
        bool keep = false;
        if (IsLibraryFocused()) {
            keep = k == Qt::Key_Delete ||
                   (ctrl && (k == Qt::Key_A || k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_X ||
                             k == Qt::Key_Z || k == Qt::Key_Y));
        }
        if (ctrl && (QGuiApplication::mouseButtons() & Qt::LeftButton) &&
            (k == Qt::Key_Z || k == Qt::Key_Y))
            keep = true;
        if (keep) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of running the shortcut.
            event->accept();
            return true;
        }
    }
    return false;
}

bool CChildFrame::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        // The result is written into the event, where the sender reads it after the call returns.
        message.result = OnKavelMessage(message);
        return true;
    }
    return QMdiSubWindow::event(event);
}

// Tries three steps in order: messages passed to the editor, those passed to the thumbnails, then
// the switch. A number caught by an early step never reaches its case below. An unknown message
// gives 0.
intptr_t CChildFrame::OnKavelMessage(CKavelMessageEvent& message) {
    const intptr_t w = message.wParam;
    const intptr_t l = message.lParam;
    const int id = message.message;
    if (IsEditorMessage(id)) {
        // The sender gets 1 whatever the editor answered.
        SendToEditor(id, w, l);
        return 1;
    }
    if (id >= 1329 && id <= 1335) {
        if (m_splitter != nullptr && !m_thumbnails.isNull())
            SendKavelMessage(m_thumbnails.data(), id, w, l, message.payload, 0);
        return 1;
    }
    switch (id) {
        case UM_THUMBNAIL_STRIP_RESIZE:
            // The value is checked before it is narrowed, so one too large is dropped instead of
            // turning into some other height.
            if (w >= INT32_MIN && w <= INT32_MAX) ResizeStrip(static_cast<int>(w));
            return 1;
        case UM_VIEW_MODE_CHANGE:
            return OnUmViewModeChange(static_cast<int>(w), static_cast<int>(l));
        case UM_ACTIVATE_EDITOR_PANE:
            SetActivePane(m_editor.data());
            return 1;
        case UM_FORWARD_TO_CHILD:
            RouteNoteCommand(ID_FILE_PRINT);
            return 1;
        case 1206:
            SendToEditor(1206, 0, l);
            return 0;
        case UM_FIND_REPLACE_SHOW:
            // Only 1 shows the bar; any other value hides it. A bar that was never made is not
            // made here.
            if (!m_findReplaceBar.isNull()) m_findReplaceBar->setVisible(w == 1);
            return 1;
        case UM_FIND_REPLACE: {
            ORVI_LOG(1, kLogPrefix, "CChildFrame::OnNoteTextFindReplace()");
            // The bar is made and placed on first use only. Later requests find it where the user
            // moved it, until closeEvent deletes it.
            if (m_findReplaceBar.isNull()) {
                m_findReplaceBar = m_views.CreateFindReplaceBar(*this);
                if (m_findReplaceBar.isNull()) return 0;
                m_findReplaceBar->setParent(this, Qt::Tool);
                // Near the frame's lower right corner, in screen coordinates (the bar is a
                // window of its own), and wholly on the screen the frame is on.
                const QRect frame(mapToGlobal(QPoint(0, 0)), size());
                // QRect::right is the last pixel inside. For a frame 1000 wide at x = 100 it is
                // 1099, so a bar 400 wide starts at 1099 - 25 - 400 = 674.
                QPoint at(frame.right() - 25 - m_findReplaceBar->width(),
                          frame.bottom() - 55 - m_findReplaceBar->height());
                // Never over the page's buttons (the page turns), which the user needs while
                // finding: above them when the frame is too narrow to keep it beside them.
                if (const auto* navigation = findChild<CNoteNavigationBar*>();
                    navigation != nullptr && navigation->isVisible()) {
                    const QRect buttons(navigation->mapToGlobal(QPoint(0, 0)), navigation->size());
                    // Before it is first shown the window manager's frame is not counted yet.
                    int frameHeight = m_findReplaceBar->frameGeometry().height();
                    // A frame no taller than the bar itself has no title bar counted yet, so one
                    // is estimated: a bar 200 high with a title bar of 24 gives 200 + 24 + 8 =
                    // 232. With buttons starting at 700 the bar then moves up to 700 - 8 - 232 =
                    // 460.
                    if (frameHeight <= m_findReplaceBar->height())
                        frameHeight = m_findReplaceBar->height() +
                                      style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
                    const QRect placed(at, QSize(m_findReplaceBar->width(), frameHeight));
                    if (placed.intersects(buttons)) at.setY(buttons.top() - 8 - frameHeight);
                }
                if (const QScreen* screen = this->screen()) {
                    const QRect room = screen->availableGeometry();
                    // The inner maximum keeps the upper limit from falling below the lower one,
                    // which std::clamp does not allow. A bar wider than the screen thus starts at
                    // its left edge. On a screen from 0 to 1919 a bar 400 wide may start at 0 to
                    // 1520.
                    at.setX(std::clamp(
                        at.x(), room.left(),
                        std::max(room.left(),
                                 room.right() + 1 - m_findReplaceBar->frameGeometry().width())));
                    at.setY(std::clamp(
                        at.y(), room.top(),
                        std::max(room.top(),
                                 room.bottom() + 1 - m_findReplaceBar->frameGeometry().height())));
                }
                m_findReplaceBar->move(at);
            }
            SendKavelMessage(m_findReplaceBar.data(), UM_FIND_REPLACE, w, l);
            m_findReplaceBar->show();
            return 1;
        }
        case CNoteReplaceText::UM_PAGES_WITH_HITS:
            // The find bar's pages with hits go to the page list.
            if (m_thumbnails.isNull()) return 0;
            return SendKavelMessage(m_thumbnails.data(), id, w, l, message.payload, 0);
        case UM_FIND_REPLACE_MODE:
            if (!m_findReplaceBar.isNull() && m_findReplaceBar->isVisible())
                SendKavelMessage(m_findReplaceBar.data(), UM_FIND_REPLACE_MODE, w, l);
            return 1;
        case UM_CLOSE_OBJECT_PANEL:
            if (!m_document || m_document->GetNoteHelper() == nullptr) return 0;
            CloseObjectPanel();
            return 1;
        case UM_STOP_RECORDING:
            return StopRecordingAndReplay();
        case 1390:
            UpdateNavigationBar();
            // The tag bar is not reloaded while a tag is being edited, since that would replace
            // what the user is typing.
            if (SendToMainFrame(UM_IS_TAG_EDIT_ACTIVE, 0, 0) == 0)
                SendToMainFrame(UM_RELOAD_TAG_BAR, 0, 0);
            return 1;
        case 1392:
            if (IsActiveChild()) UpdateVoicePlayBar();
            return 1;
        case 1205:
            StopRecordingAndReplay();
            if (!m_recordBar.isNull()) m_recordBar->setVisible(m_recordBar->isHidden());
            return 1;
        case 1250:
            if (!m_voicePlayBar.isNull())
                SendKavelMessage(m_voicePlayBar.data(), 1250, w, l, message.payload, 0);
            return 1;
        case 1387:
        case 1388: {
            if (!IsNoteReady()) return 0;
            INoteRecordSketchBar* bar = RecordBar();
            // Read before stopReplay, which would clear the state. Message 1388 always stops the
            // replay and resets the bars; 1387 resets them only if something was being replayed,
            // and takes the focus.
            const bool replaying =
                m_document->GetNoteHelper()->getReplayState() != 0 || (bar && bar->IsReplaying());
            if (id == 1388) m_document->GetNoteHelper()->stopReplay();
            if (replaying || id == 1388) {
                if (bar != nullptr) bar->SetRecordEnabled(0);
                SendToMainFrame(UM_ENABLE_TAG_BAR, 1, 0);
            }
            if (id == 1387) setFocus();
            return 1;
        }
        case 1389: {
            INoteRecordSketchBar* bar = RecordBar();
            if (bar == nullptr || bar->IsRecording()) return 1;
            // A value other than 0 shows the bar unless the page list fills the window. With 0 it
            // stays only if the second value is 1 and it is already visible; otherwise it is
            // hidden.
            const bool show = (w == 0 && l == 1 && m_recordBar->isVisible()) ||
                              (w != 0 && m_document->Record().viewMode != 2);
            m_recordBar->setVisible(show);
            bar->SetButtonsEnabled(w != 0 ? 1 : 0);
            return 1;
        }
        case 1393: {
            // The editor pane's rectangle on the screen, for the recording bar being moved.
            auto* rect = reinterpret_cast<QRect*>(w);
            // The result goes into the sender's rectangle, so the message must be sent and not
            // posted. Without an editor the rectangle is left unchanged.
            if (rect != nullptr && !m_editor.isNull())
                *rect = QRect(m_editor->mapToGlobal(QPoint(0, 0)), m_editor->size());
            return 1;
        }
        case 1399: {
            // Keeps the recording bar 10 pixels above the rectangle (screen coordinates).
            const auto* rect = reinterpret_cast<const QRect*>(w);
            if (rect == nullptr || m_recordBar.isNull() || !m_recordBar->isVisible()) return 1;
            const QRect bar(m_recordBar->mapToGlobal(QPoint(0, 0)), m_recordBar->size());
            // Nothing moves if the bar already ends above the rectangle. A bar 60 high at 500 ends
            // at 559; with a rectangle starting at 550 it moves to 550 - 10 - 60 = 480 and ends at
            // 539, which leaves ten rows free.
            if (rect->top() >= bar.bottom() + 1) return 1;
            const QPoint topLeft =
                mapFromGlobal(QPoint(bar.left(), rect->top() - 10 - bar.height()));
            m_recordBar->move(topLeft);
            return 1;
        }
        case 1297: {
            // Text or selection changed: the tool pane hears it, the toolbar's editing buttons
            // follow the active pane.
            SendToSubscribedWindows(1201, w, l);
            if (m_frame.isNull()) return 1;
            const bool thumbnails = GetActivePane() == m_thumbnails.data();
            for (int cmd : {ID_TB_CUT, ID_TB_COPY, ID_TB_PASTE, ID_TB_DELETE}) {
                if (cmd == ID_TB_CUT && thumbnails) continue;
                m_frame->EnableToolbarButton(GetToolbarCommandState(cmd), cmd);
            }
            return 1;
        }
        case UM_GET_EDITOR_VIEW:
            // The view is handed out as a number and stays owned by this window; the result is 0
            // when there is no editor.
            return reinterpret_cast<intptr_t>(m_editor.data());
        default:
            return 0;
    }
}
