/*
 * Runs the memo canvas inside the Scriblet window: it opens a memo through a registry, applies its
 * background theme, and saves, converts, clears, prints or deletes it. SetNoteInfo fills the
 * request that OnInitialUpdate completes and opens, so it has to come first; after that nearly
 * everything works through m_note, and methods return early while it is null. Strokes reach the
 * view through two listener bridges, which set the changed flag that ConfirmClose later reads.
 * Results go out as messages, to the parent window and to the library bar. CloseMemo unhooks the
 * bridges before it gives the memo back.
 */
#include "Note/ScribletView.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPrinter>
#include <QRect>
#include <algorithm>
#include <string>

#include "AppPaths/AppPaths.h"
#include "CanvasHelper/CanvasHelperListener.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileInfo/FileInfo.h"
#include "Note/NotePrinter.h"
#include "Note/ToastPopup.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "RowRefresh/RowRefresh.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kScribletLog = "[APP] ";
constexpr int kScribletLibraryChanged = 1358;
constexpr int kLibraryNoteConverted = 1371;
// Messages to the Scriblet window.
constexpr int kScribletCanvasMouse = 1049;
constexpr int kScribletInitialColours = 1048;
constexpr int kScribletCloseEnable = 1053;
constexpr int kScribletMaxStartPage = 500;
constexpr const char* kWhiteBackground = "Template/QuickMemo_bg/bg_h_White.jpg";

// Qt stacks override cursors, so each set needs exactly one restore. The destructor supplies it on
// every return path, and copying is deleted because a copy would restore twice.
class ScribletWaitCursor {
public:
    ScribletWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~ScribletWaitCursor() { QApplication::restoreOverrideCursor(); }
    ScribletWaitCursor(const ScribletWaitCursor&) = delete;
    ScribletWaitCursor& operator=(const ScribletWaitCursor&) = delete;
};

// The memo's folder in the library; "" without a row.
QString ScribletLibraryFolderOf(const QString& path) {
    std::string folder;
    return FileInfo::getFolderPath(path.toStdString(), folder) ? QString::fromStdString(folder)
                                                               : QString();
}

QString ScribletDataRoot() {
    return QString::fromStdString(getDataFolder());
}

}  // namespace

// The two bridges of the view.
struct CScribletView::Bridges {
    class Touch : public ControlCore::CanvasHelperListener::CanvasHelperTouchListener {
    public:
        explicit Touch(CScribletView* view) : m_view(view) {}
        void onTouch(QWidget*, Orvi::MotionEvent*, int kind) override {
            if (kind == 1 && m_view != nullptr)
                PostKavelMessage(m_view->parentWidget(), kScribletCanvasMouse, 0, 0);
        }

    private:
        CScribletView* m_view;
    };
    class History : public ControlCore::NoteListener::PageHistoryListener {
    public:
        explicit History(CScribletView* view) : m_view(view) {}
        // A commit counts as a change only when it left something to undo or redo. This flag is
        // what later makes ConfirmClose ask about saving.
        void onCommit() override {
            ControlCore::NoteHelper* note = m_view->GetNoteHelper();
            if (note != nullptr && (note->isUndoable() || note->isRedoable()))
                note->setNoteChanged(true);
        }
        // Undo and redo leave the changed flag alone, so taking back a stroke does not clear it
        // here.
        void onUndo() override {}
        void onRedo() override {}

    private:
        CScribletView* m_view;
    };

    explicit Bridges(CScribletView* view) : touch(view), history(view) {}
    Touch touch;
    History history;
    // Declared last, so it is destroyed first: the registration is gone before the Touch object it
    // refers to.
    ControlCore::CanvasListenerRegistration touchRegistration;
};

CScribletView::CScribletView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScribletView"));
    setFocusPolicy(Qt::StrongFocus);
}

CScribletView::~CScribletView() {
    CloseMemo();
}

// Can be called repeatedly: the destructor calls it too, and a second call stops at the null
// m_note.
void CScribletView::CloseMemo() {
    if (m_note == nullptr) return;
    // The note holds a bare pointer to the history bridge, so it is unhooked before m_bridges is
    // destroyed below.
    m_note->setOnPageHistoryListener(nullptr);
    if (m_bridges) m_bridges->touchRegistration.reset();
    m_note = nullptr;
    // The memo closes under the key it was opened with: a conversion moved the handle's paths to
    // the new note, and the registry's entry would otherwise stay behind for the memo's next
    // opening.
    m_registry.closeNote(m_openKey);
    m_bridges.reset();
}

void CScribletView::ResetNoteInfo() {
    m_request = ControlCore::NoteOpenInfo{};
}

// Copies just these fields and leaves the rest of the request as it was. A page index outside 0 to
// 500 becomes 0: 500 is kept, while 501 and -1 both open page 0.
void CScribletView::SetNoteInfo(const ControlCore::NoteOpenInfo& info) {
    m_request.folder = info.folder;
    m_request.fileName = info.fileName;
    m_request.password = info.password;
    m_request.pageIndex =
        info.pageIndex >= 0 && info.pageIndex <= kScribletMaxStartPage ? info.pageIndex : 0;
    m_request.newlyCreated = info.newlyCreated;
    m_request.noteMode = 1;
}

// Turns a stored value into a usable theme index. Anything outside 0 to kThemeCount - 1, such as
// -1 or kThemeCount itself, falls back to theme 0, so damaged or foreign data in the memo cannot
// select a missing theme.
int CScribletView::ThemeOf(int stored) {
    return stored >= 0 && stored < kThemeCount ? stored : 0;
}

CToastPopup* CScribletView::GetToast() const {
    return m_toast.data();
}

// Returns false after telling the user when the memo can't be opened; m_note, the bridges and both
// toasts then stay unset.
bool CScribletView::OnInitialUpdate() {
    ORVI_LOG(1, kScribletLog, "OnInitialUpdate()");
    const QRect client = rect();
    m_request.controlId = 0;
    m_request.parent = this;
    m_request.canvasRect = Orvi::RectF{static_cast<float>(client.left()),
                                       static_cast<float>(client.top()), 1080.0f, 1920.0f};
    // QRect::right() is left + width - 1, hence the + 1: a view 300 wide gives 299, and 300 is
    // passed on.
    m_request.firstRect =
        Orvi::RectF{static_cast<float>(client.left()), static_cast<float>(client.top()),
                    static_cast<float>(client.right() + 1), static_cast<float>(client.bottom())};
    m_note = m_registry.openNote(&m_request);
    if (m_note == nullptr) {
        COneButtonDialog box(this);
        box.m_strTitle = KavelString(59587);
        box.m_strMessage = KavelString(59684);
        box.m_strButtonText = KavelString(59441);
        box.DoModal();
        return false;
    }
    // Kept apart from m_request because CloseMemo needs this exact key even if the request has
    // been reset or refilled since.
    m_openKey = m_request.folder + m_request.fileName;
    InitCanvas();
    if (m_note->isCanvasViewAvail()) {
        m_note->setSettingPenName(QStringLiteral("InkPen"));
        m_note->setSettingPenColor(0);
        m_note->setSettingPenSize(20.0f);
        m_note->setSettingCutterType(1);
    }
    m_theme = 0;
    if (ControlCore::CNoteDocHelper* doc = m_note->getNoteDocHelper()) {
        m_theme = ThemeOf(doc->GetExtraDataInt(kThemeKey));
        SetPageTheme(m_host != nullptr ? m_host->GetScribletBackgroundPath(m_theme) : QString());
        m_note->updateCanvasView();
        // Setting up the background is not an edit by the user. With the flag cleared here, a memo
        // that is opened and left untouched closes without the save question.
        m_note->setNoteChanged(false);
    }
    SendKavelMessage(parentWidget(), kScribletInitialColours, 0, m_theme);
    m_zoomToast = new CZoomToast(this);
    m_toast = new CToastPopup(this);
    m_zoomToast->hide();
    m_toast->hide();
    return true;
}

// Needs an open m_note. The view is sized before the zoom is set, and the zoom takes the middle of
// the page as its point: a page of 1080 by 1920 gives 540, 960. Sizes of zero skip either step.
void CScribletView::InitCanvas() {
    if (width() > 0 && height() > 0) m_note->resizeView(width(), height());
    const int width = m_note->getCurrentPageWidth();
    const int height = m_note->getCurrentPageHeight();
    if (width > 0 && height > 0) m_note->setZoom(width * 0.5f, height * 0.5f, kZoom);
    m_bridges = std::make_unique<Bridges>(this);
    m_bridges->touchRegistration = m_note->setCanvasHelperTouchListener(&m_bridges->touch);
    m_note->setOnPageHistoryListener(&m_bridges->history);
}

// An empty picture path leaves the image already on the page in place; the colour and the image
// mode are set regardless.
void CScribletView::SetPageTheme(const QString& picture) {
    ControlCore::CPageDocHelper page(m_note->getCurrentPageDoc());
    page.SetBackgroundColor(kBackgroundColor);
    if (!picture.isEmpty()) page.SetBackgroundImage(picture.toStdString());
    page.SetBackgroundImageMode(1);
}

void CScribletView::mousePressEvent(QMouseEvent* event) {
    PostKavelMessage(parentWidget(), kScribletCanvasMouse, 0, 0);
    QWidget::mousePressEvent(event);
}

// The receiver gets the address of a local string, valid only until this call returns, so it must
// copy the text if it wants to keep it.
void CScribletView::TellLibrary(int kind, const QString& path) {
    QString text = path;
    SendToLibraryBar(kScribletLibraryChanged, kind, reinterpret_cast<intptr_t>(&text));
}

// Kind 1 converts the memo and returns 1 on success, 0 on failure. Other kinds save in place and
// return 0 whatever the outcome, so 0 alone doesn't tell a caller that a save failed.
int CScribletView::OnScribletSave(int kind) {
    ORVI_LOG(1, kScribletLog, "CScribletView::OnScribletSave()");
    if (kind == 1) return ConvertToLibraryNote();
    OnSaveNote();
    return 0;
}

bool CScribletView::OnSaveNote() {
    ORVI_LOG(1, kScribletLog, "CScribletView::OnSaveNote()");
    if (m_note == nullptr) return false;
    ScribletWaitCursor wait;
    const QString path = m_note->getCurrentNoteFullPath();
    const QString folder = ScribletLibraryFolderOf(path);
    // The ignore list is emptied first so that it holds just this save's paths, including the .tmp
    // name beside the memo, and emptied again once the write is over, on failure too.
    ClearWatcherIgnoreList();
    if (!folder.isEmpty()) AddWatcherIgnorePath(folder);
    AddWatcherIgnorePath(path);
    AddWatcherIgnorePath(path + QStringLiteral(".tmp"));
    // Success takes both a true result and a cleared changed flag; a note still marked as changed
    // is treated as not saved.
    const bool saved = m_note->saveNote() && !m_note->isNoteChanged();
    if (saved && !folder.isEmpty() && folder != ScribletDataRoot())
        RowRefresh::updateModifiedTime(folder.toStdString());
    ClearWatcherIgnoreList();
    if (!saved) {
        ORVI_LOG(0, kScribletLog, "CScribletView::OnSaveNote() : the memo was not saved");
        return false;
    }
    TellLibrary(2, path);
    if (m_toast) {
        const QRect screen(mapToGlobal(QPoint(0, 0)), size());
        m_toast->ShowToast(screen, KavelString(3399));
    }
    return true;
}

// Finds a free name in the data folder before saving. With Memo.kvx and Memo_1.kvx already there,
// a memo called Memo becomes Memo_2, so no existing note is overwritten.
int CScribletView::ConvertToLibraryNote() {
    if (m_note == nullptr) return 0;
    const QString root = ScribletDataRoot();
    const QString base = QFileInfo(m_note->getCurrentNoteFullPath()).completeBaseName();
    QString name = base;
    for (int n = 1; QFileInfo::exists(root + QLatin1Char('/') + name + QStringLiteral(".kvx"));
         ++n) {
        name = base + QLatin1Char('_') + QString::number(n);
    }
    return OnSaveNote(root, name) ? 1 : 0;
}

// Writes the memo's page as an ordinary note, closes the Scriblet window and asks for the new note
// to be opened. The themed background is swapped for the white picture first; if that picture file
// is missing, the page keeps its theme.
bool CScribletView::OnSaveNote(const QString& folder, const QString& name) {
    ORVI_LOG(1, kScribletLog, "CScribletView::OnSaveNote()");
    if (m_note == nullptr) return false;
    ControlCore::CNoteDocHelper* doc = m_note->getNoteDocHelper();
    if (doc == nullptr) return false;
    ScribletWaitCursor wait;
    const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".kvx");
    m_note->setOpenedNoteDoc();
    doc->SetAppName(std::string(kProgramAppName));
    const QString white =
        QString::fromStdString(getProgramFolder()) + QLatin1Char('/') + kWhiteBackground;
    ControlCore::CPageDocHelper page(m_note->getCurrentPageDoc());
    if (QFileInfo::exists(white)) {
        page.SetBackgroundColor(0);
        page.SetBackgroundImage(white.toStdString());
        page.SetBackgroundImageMode(1);
    }
    page.ReleaseBackgroundImage();
    page.ReleaseLastEditedPageImage();
    page.ClearChangedFlagOfBackgroundImage();
    m_note->updateCanvasView();
    const QString root = ScribletDataRoot();
    // The added slash keeps sibling folders out: with root /data, /data/a.kvx matches but
    // /database/a.kvx does not.
    const bool inLibrary = target.startsWith(root + QLatin1Char('/'));
    bool newInDb = false;
    if (inLibrary) {
        AddWatcherIgnorePath(folder);
        AddWatcherIgnorePath(target);
        AddWatcherIgnorePath(target + QStringLiteral(".tmp"));
        // Looked up before the write, so that the answer describes the library as it was without
        // the new note.
        newInDb = !FileInfo::isFileInDb(target.toStdString());
    }
    m_note->discardCurrentNote();
    // The memo's one page goes to a new note at the target; the memo file keeps its saved state.
    if (!m_note->saveNote(ControlCore::FirstPageCopy{}, target)) {
        ORVI_LOG(0, kScribletLog, "CScribletView::OnSaveNote() : the note was not written");
        ClearWatcherIgnoreList();
        return false;
    }
    if (inLibrary && newInDb) {
        if (m_host != nullptr) m_host->ApplyNextDefaultCover(target);
    } else {
        TellLibrary(2, target);
    }
    // Read before the close, since CloseMemo sets m_note to null. The steps after the close work
    // from local values.
    const int pageIndex = m_note->getCurrentPageIndex();
    if (QWidget* window = parentWidget()) window->close();
    QString converted = target;
    SendToLibraryBar(kLibraryNoteConverted, 0, reinterpret_cast<intptr_t>(&converted));
    RequestOpenNote(target, pageIndex, 0, 0, 1);
    ClearWatcherIgnoreList();
    return true;
}

void CScribletView::ApplyTheme(const QString& picture, int index) {
    if (m_note == nullptr) return;
    ScribletWaitCursor wait;
    SetPageTheme(picture);
    m_note->updateCanvasView();
    m_theme = ThemeOf(index);
    if (ControlCore::CNoteDocHelper* doc = m_note->getNoteDocHelper()) {
        // The index is stored as given, while m_theme holds the checked one; OnInitialUpdate runs
        // the stored value through ThemeOf when the memo is next opened.
        doc->SetExtraDataInt(kThemeKey, index);
        doc->SetExtraDataInt(kHeightKey, 100);
        doc->SetExtraDataInt(kResizeKey, 1);
    }
}

void CScribletView::ClearAll() {
    if (m_note == nullptr) return;
    m_note->clearAllCurrentPage();
    m_note->updateCanvasView();
}

int CScribletView::AskSaveChanges() {
    CYesNoCancelDialog box(this);
    box.m_strMessage = KavelString(2183);
    const int answer = box.DoModal();
    return answer;
}

// Returns whether the window may close. Cancel keeps it open, No drops the changes, and any other
// answer saves and lets the save's result decide.
bool CScribletView::ConfirmClose() {
    if (m_note == nullptr) return true;
    if (m_note->isNoteChanged()) {
        // The parent is told 0 before the question and 1 after it, ahead of every return, so a
        // Cancel doesn't leave closing switched off.
        SendKavelMessage(parentWidget(), kScribletCloseEnable, 0, 0);
        const int answer = AskSaveChanges();
        SendKavelMessage(parentWidget(), kScribletCloseEnable, 1, 0);
        if (answer == IDCANCEL) return false;
        if (answer == IDNO) {
            // Discarding a memo created in this session removes it altogether, while an older memo
            // just loses its unsaved changes.
            if (m_note->isNoteNewlyCreated())
                DeleteNewNote();
            else
                m_note->discardCurrentNote();
            return true;
        }
        // A save that failed keeps the window, with the drawing.
        return OnSaveNote();
    }
    // A new memo that was never changed is removed too, so opening and closing one leaves no blank
    // memo behind.
    if (m_note->isNoteNewlyCreated()) DeleteNewNote();
    return true;
}

void CScribletView::DeleteNewNote() {
    if (m_note == nullptr) return;
    ScribletWaitCursor wait;
    // The path and its folder are fetched first, because the steps below take the document apart
    // and remove it.
    const QString path = m_note->getCurrentNoteFullPath();
    const QString folder = ScribletLibraryFolderOf(path);
    AddWatcherIgnorePath(path);
    m_note->detachPageDoc();
    m_note->removePageAllFromEditPage();
    m_note->removeCurrentNoteDoc();
    if (!folder.isEmpty() && folder != ScribletDataRoot())
        RowRefresh::updateModifiedTime(folder.toStdString());
    const int view = GetLibraryViewType();
    if (view != 8 && view != 9) TellLibrary(3, folder);
    ClearWatcherIgnoreList();
}

// Returns -1 when there is no memo or the dialog is declined, otherwise the result of PrintSheets.
// A print dialog set in m_printDialog takes the place of the system one.
int CScribletView::PrintMemo() {
    ORVI_LOG(1, kScribletLog, "OnPreparePrinting()");
    if (m_note == nullptr) return -1;
    const int pages = std::max(1, m_note->getTotalPageCount());
    QPrinter printer(QPrinter::HighResolution);
    NotePrinter::SystemDialog system;
    INotePrintDialog* dialog = m_printDialog != nullptr ? m_printDialog : &system;
    if (!dialog->Run(window(), printer, pages, true)) return -1;
    ORVI_LOG(1, kScribletLog, "OnBeginPrinting()");
    // The memo prints as it is shown, unsaved strokes included.
    const int printed = NotePrinter::PrintSheets(printer, pages, nullptr, [this](int page) {
        ORVI_LOG(1, kScribletLog, "OnPrint()");
        PenSdkLock lock;
        // Just the page on display can be captured, so any other page number yields an empty
        // image.
        if (m_note == nullptr || page != m_note->getCurrentPageIndex()) return QImage();
        Orvi::Bitmap* capture = m_note->captureCurrentPage(NotePrinter::kCaptureScale);
        if (capture == nullptr) return QImage();
        // copy() makes the image own its pixels; without it the picture could still refer to the
        // capture destroyed on the next line.
        QImage picture = getCBitmap(capture).copy();
        Orvi::BitmapFactory::DestroyBitmap(capture);
        return picture;
    });
    ORVI_LOG(1, kScribletLog, "OnEndPrinting()");
    return printed;
}
