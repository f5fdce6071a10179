/*
 * Opens one note for the canvas, holds its state while it is open and closes it again. construct()
 * fills the private body, makeCurrentPage() takes over or opens the document and finds the first
 * page, and the canvas is then built on that page. The accessors in between read and write the
 * same body and fall back to a neutral value when there is none. destruct() lets the canvas go
 * first, then rolls back or cleans up rows, closes the document and drops the body. Work on the
 * note is refused on threads other than the one that created the handle.
 */
#include "NoteHelper/NoteHelper.h"

#include <QFileInfo>
#include <QString>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "AppFont/AppFont.h"
#include "AppPaths/AppPaths.h"
#include "DbManager/DbManager.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelperImpl.h"
#include "PageDocHelper/PageDocHelper.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "StringConversions/StringConversions.h"
#include "TemplatePageInit/TemplatePageInit.h"
#include "orvi/Log.h"
#include "orvi/NoteFile.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {
constexpr const char* kNoteTag = "[CORE] ";

// The SDK string of a text; null when it cannot be made.
std::unique_ptr<Orvi::String> sdkString(const QString& text) {
    auto out = std::make_unique<Orvi::String>();
    if (!cstringToString(text, out.get())) return nullptr;
    return out;
}
}  // namespace

// ---- Page-history forwarding

PageDocHistoryListener::PageDocHistoryListener(NoteHelper* owner, NoteHelperImpl* body)
    : m_owner(owner), m_body(body) {}

PageDocHistoryListener::~PageDocHistoryListener() = default;

// Passes a commit on to the listener set with setOnPageHistoryListener(). The body is looked at on
// each event, so a listener that is set or cleared later takes effect without registering with the
// page again.
void PageDocHistoryListener::OnCommit(Orvi::PageDoc*) {
    if (m_body && m_body->pageHistoryListener) m_body->pageHistoryListener->onCommit();
}

// Neither the page nor the flag is passed on. A listener that needs the present state has to ask
// isUndoable().
void PageDocHistoryListener::OnUndoable(Orvi::PageDoc*, bool) {
    if (m_body && m_body->pageHistoryListener) m_body->pageHistoryListener->onUndo();
}

// As with undo, the listener learns that something was reported, not the value; isRedoable() gives
// that.
void PageDocHistoryListener::OnRedoable(Orvi::PageDoc*, bool) {
    if (m_body && m_body->pageHistoryListener) m_body->pageHistoryListener->onRedo();
}

// ---- Life

NoteHelper::NoteHelper(SettingStore* store)
    : CanvasHelper(store), m_thread(std::this_thread::get_id()) {}

// Closes a note that is still open; after destruct() the body is null and nothing runs here.
// Delete the handle on the thread that created it, because destruct() returns early on another one
// without closing the note.
NoteHelper::~NoteHelper() {
    if (m_body) destruct();
}

// The thread compared against is the one that ran the constructor of the handle, not the one that
// called construct(). The operation name is used for the log line.
bool NoteHelper::onOwnerThread(const char* operation) const {
    if (std::this_thread::get_id() == m_thread) return true;
    ORVI_LOG(0, kNoteTag, "%s() : refused on a thread other than the note's", operation);
    return false;
}

// Returns false for a null info, a foreign thread, a note that is already constructed, or a
// document or page that could not be had. After that last failure the body is gone again, so the
// call can be repeated with other values.
bool NoteHelper::construct(const NoteOpenInfo* info) {
    ORVI_LOG(1, kNoteTag, "construct()");
    if (!onOwnerThread("construct")) return false;
    if (!info) return false;
    if (m_body && m_body->constructed) {
        ORVI_LOG(0, kNoteTag, "construct() : already constructed");
        return false;
    }
    if (!m_body) m_body = std::make_unique<NoteHelperImpl>();
    NoteHelperImpl& b = *m_body;
    b.openStateKey = QString::fromLatin1(kOpenStateKey);
    b.changeBackgroundKey = QString::fromLatin1(kChangeBackgroundAllPageKey);
    b.lastEditedKey = QString::fromLatin1(kPageLastEditedTimeKey);
    b.folder = info->folder;
    b.fileName = info->fileName;
    b.password = info->password;
    // Folded to 0 or 1, so a mode of 5 becomes 1. OpenedNoteDocument::open() folds the same way,
    // which makes the two modes comparable in makeCurrentPage().
    b.noteMode = info->noteMode != 0 ? 1 : 0;
    b.currentPageIndex = info->pageIndex;
    b.newlyCreated = info->newlyCreated;
    // A plain join with no separator added: "/notes/" and "a" give "/notes/a", while "/notes" and
    // "a" would give "/notesa". The folder has to come with its trailing slash.
    b.fullPath = info->folder + info->fileName;
    // Made before makeCurrentPage(), which registers it with the page it finds.
    b.historyListener = std::make_unique<PageDocHistoryListener>(this, m_body.get());

    b.opened = info->opened;
    Orvi::PageDoc* page = makeCurrentPage();
    // The prepared document was needed for the line above alone. Dropping this share here keeps a
    // wrapper that was not used from staying alive as long as the note.
    b.opened.reset();
    if (!page) {
        // Nothing further was made; what the body holds goes with it.
        m_body.reset();
        return false;
    }
    CanvasHelper::construct(info->controlId, info->parent, info->canvasRect, info->firstRect, page,
                            b.currentPageIndex);
    b.shownPage = page;
    b.guideLineHelper = std::make_unique<GuideLineHelper>(b.noteDoc.get());
    acquireEngineFonts();
    // Remembers that the fonts were acquired, so that destruct() releases them for this note just
    // when there is something to release.
    b.fontsAcquired = true;

    // Done before construct() returns, so that changes made to the rows while the note is being
    // edited have a state to go back to if it is discarded.
    takeBaseline(b);

    if (b.newlyCreated) {
        // A new note records its own width as decimal text, so a width of 1440 is stored as
        // "1440". The density goes on the first page, not on the document.
        b.noteDoc->SetExtraDataString(kPageWidthKey, std::to_string(b.noteDoc->GetWidth()));
        if (Orvi::PageDoc* first = b.noteDoc->GetPage(0)) {
            CPageDocHelper pageHelper(first);
            pageHelper.SetExtraDataString(kDensityKey, "3.0");
        }
    }
    // Set last, so isConstructed() stays false through every step above.
    b.constructed = true;
    return true;
}

OpenedNoteDocument::OpenedNoteDocument(QString path, int noteMode,
                                       std::unique_ptr<CNoteDocHelper> document)
    : m_path(std::move(path)), m_noteMode(noteMode), m_document(std::move(document)) {}

// Closes a document that nobody took. Once take() has moved it out the pointer is null, and
// closing is up to the new owner.
OpenedNoteDocument::~OpenedNoteDocument() {
    if (m_document) m_document->Close(false);
}

// Hands the document over once; a second call gives null.
std::unique_ptr<CNoteDocHelper> OpenedNoteDocument::take() {
    return std::move(m_document);
}

// Opens the note at the path with no canvas or body involved, so it can be done ahead of
// construct(). Gives null when the path is not a file, cannot be made into an SDK string or does
// not open as a note.
std::shared_ptr<OpenedNoteDocument> OpenedNoteDocument::open(const QString& fullPath,
                                                             const QString& password,
                                                             int noteMode) {
    if (!QFileInfo(fullPath).isFile()) return nullptr;
    auto path = sdkString(fullPath);
    if (!path) return nullptr;
    // The width has to be known before the document is built, so the orientation is read from the
    // file itself: 1 takes the long side of the default page, other values the short side.
    const int width = Orvi::NoteFile::GetOrientation(path.get()) == 1 ? getDefaultPageLongSide()
                                                                      : getDefaultPageShortSide();
    // A password given for a note that is not locked is left out, so it plays no part in opening
    // it.
    const QString secret = Orvi::NoteFile::IsLocked(path.get()) ? password : QString();
    auto doc = std::make_unique<CNoteDocHelper>();
    const int mode = noteMode != 0 ? 1 : 0;
    // Nothing opened: the document object goes alone.
    if (!doc->construct(getCacheFolder(), cstringToAnsi(fullPath), cstringToAnsi(secret), width,
                        mode, false))
        return nullptr;
    return std::shared_ptr<OpenedNoteDocument>(
        new OpenedNoteDocument(fullPath, mode, std::move(doc)));
}

// Gets the document, finds the page at currentPageIndex and prepares it for editing. It needs a
// filled body without a document; a second call while one is open is refused so that the open one
// is not replaced.
Orvi::PageDoc* NoteHelper::makeCurrentPage() {
    ORVI_LOG(1, kNoteTag, "makeCurrentPage()");
    if (!onOwnerThread("makeCurrentPage") || !m_body) return nullptr;
    NoteHelperImpl& b = *m_body;
    if (b.noteDoc) {
        ORVI_LOG(0, kNoteTag, "makeCurrentPage() : a document is already open");
        return nullptr;
    }
    std::unique_ptr<CNoteDocHelper> doc;
    // The prepared document is taken when both path and mode match. One opened in mode 0 for a
    // note wanted in mode 1 is left alone, and the note is opened afresh below. The same happens
    // when the prepared one was already taken.
    if (b.opened && b.opened->path() == b.fullPath && b.opened->noteMode() == b.noteMode)
        doc = b.opened->take();
    if (!doc) {
        std::shared_ptr<OpenedNoteDocument> opened =
            OpenedNoteDocument::open(b.fullPath, b.password, b.noteMode);
        if (opened) doc = opened->take();
    }
    if (!doc) {
        ORVI_LOG(0, kNoteTag, "makeCurrentPage() : the note did not open");
        return nullptr;
    }
    // A negative index is turned into "no page" here without asking the document.
    Orvi::PageDoc* page = b.currentPageIndex >= 0 ? doc->GetPage(b.currentPageIndex) : nullptr;
    if (!page) {
        // Opened without a page there: closed as the document closes, which keeps a cache that
        // holds unsaved changes.
        ORVI_LOG(0, kNoteTag, "makeCurrentPage() : no page %d", b.currentPageIndex);
        doc->Close(false);
        return nullptr;
    }
    // A note with two or more pages has its cover marked for an update; with one page the flag
    // keeps its value.
    if (doc->GetPageCount() > 1) b.coverUpdate = true;
    // Moved into the body after the page was found, so on each failure above the body still has no
    // document.
    b.noteDoc = std::move(doc);
    b.launchEditMode = 1;

    page->SetHistoryEventListener(b.historyListener.get());
    page->StopRecord();

    // A new note whose page names a template gets the template's objects set up now. An address
    // that cannot be mapped to a local one leaves the page as it is.
    if (b.newlyCreated) {
        CPageDocHelper pageHelper(page);
        const std::string uri = pageHelper.GetTemplateUri();
        std::string local;
        if (!uri.empty() && mobileTemplateUriToLocal(uri, local)) {
            CTemplatePageInit init;
            init.templateObjectInitialize(page, local, true);
            // The template's objects are the starting state of the page, so the steps that made
            // them must not be open to undo.
            page->ClearHistory();
        }
    }
    ORVI_LOG(1, kNoteTag, "makeThumbnailPage() %p", static_cast<void*>(page));
    return page;
}

// Closes the note in an order that matters: canvas, rows and thumbnails, document, listener,
// temporary rows, body. Without a body it does nothing, so calling it twice is harmless.
void NoteHelper::destruct() {
    ORVI_LOG(1, kNoteTag, "destruct()");
    if (!onOwnerThread("destruct") || !m_body) return;
    NoteHelperImpl& b = *m_body;
    // The canvas drops its page pointer before the document is closed, since the page belongs to
    // that document.
    CanvasHelper::setCurrentPageDoc(nullptr);
    CanvasHelper::destruct();
    b.shownPage = nullptr;

    // A discarded note's rows go back to the baseline before its document goes.
    if (b.baselineTaken && b.discard) rollBackBaseline(b);
    // For a new note the thumbnail files named by the baseline rows are deleted. This has to come
    // before deleteTempPageInfo() below, which removes the rows that name them.
    if (b.baselineTaken && b.newlyCreated) {
        std::vector<PageInfoRecord> rows;
        if (DbManager::getTempPageInfoList(b.baselinePath, rows)) {
            std::string root = getThumbnailCacheFolder();
            while (root.size() > 1 && root.back() == '/') root.pop_back();
            // Trailing slashes are cut from the root first: "/cache/thumbs//" becomes
            // "/cache/thumbs", while a lone "/" stays. Rows without a thumbnail path are passed
            // over.
            for (const PageInfoRecord& row : rows)
                if (!row.thumbnailPath.empty())
                    StoredPathFiles::removeFile(root, row.thumbnailPath);
        }
    }
    if (b.noteDoc) {
        // The page must stop pointing at the history listener before that object is destroyed
        // further down.
        if (Orvi::PageDoc* page = b.noteDoc->GetPage(b.currentPageIndex))
            page->SetHistoryEventListener(nullptr);
        // A discarded note is closed with its cache folder deleted, which drops its unsaved
        // changes with it (the document's Discard would itself close the note and keep the
        // folder).
        if (b.discard) b.closeDeletesCache = true;
        b.noteDoc->Close(b.closeDeletesCache);
        b.noteDoc.reset();
        b.constructed = false;
    }
    b.folder.clear();
    b.fileName.clear();
    b.password.clear();
    b.historyListener.reset();
    b.guideLineHelper.reset();
    if (b.fontsAcquired) releaseEngineFonts();
    b.fontsAcquired = false;
    // The copied rows are needed by the rollback and the thumbnail clean-up, so they go after
    // both.
    if (b.baselineTaken) DbManager::deleteTempPageInfo(b.baselinePath);
    b.textRows.clear();
    // Ends the life of everything b refers to; nothing may use b after this line.
    m_body.reset();
}

// ---- Accessors

bool NoteHelper::isConstructed() {
    return onOwnerThread("isConstructed") && m_body && m_body->constructed;
}

// The pointer stays owned by the body and is no longer valid after destruct().
CNoteDocHelper* NoteHelper::getNoteDocHelper() {
    if (!onOwnerThread("getNoteDocHelper") || !m_body) return nullptr;
    return m_body->noteDoc.get();
}

Orvi::PageDoc* NoteHelper::getCurrentPageDoc() {
    if (!onOwnerThread("getCurrentPageDoc")) return nullptr;
    return CanvasHelper::getCurrentPageDoc();
}

CanvasHelper* NoteHelper::getCanvasHelper() {
    return this;
}

// Gives the folder, not the path of the file; getCurrentNoteFullPath() gives that.
QString NoteHelper::getCurrentNoteFilePath() {
    return onOwnerThread("getCurrentNoteFilePath") && m_body ? m_body->folder : QString();
}
void NoteHelper::setCurrentNoteFilePath(const QString& folder) {
    if (onOwnerThread("setCurrentNoteFilePath") && m_body) m_body->folder = folder;
}
QString NoteHelper::getCurrentNoteFileName() {
    return onOwnerThread("getCurrentNoteFileName") && m_body ? m_body->fileName : QString();
}
void NoteHelper::setCurrentNoteFileName(const QString& name) {
    if (onOwnerThread("setCurrentNoteFileName") && m_body) m_body->fileName = name;
}
QString NoteHelper::getCurrentNoteFullPath() {
    return onOwnerThread("getCurrentNoteFullPath") && m_body ? m_body->fullPath : QString();
}
// Folder, file name and full path are stored separately, and setting one does not rebuild the
// others. Code that moves or renames the note has to set each value that changed; isNoteLock()
// looks at this one.
void NoteHelper::setCurrentNoteFullPath(const QString& path) {
    if (onOwnerThread("setCurrentNoteFullPath") && m_body) m_body->fullPath = path;
}

bool NoteHelper::isNoteChanged() {
    ORVI_LOG(1, kNoteTag, "isNoteChanged()");
    return onOwnerThread("isNoteChanged") && m_body && m_body->changed;
}
void NoteHelper::setNoteChanged(bool changed) {
    ORVI_LOG(1, kNoteTag, "setNoteChanged()");
    if (onOwnerThread("setNoteChanged") && m_body) m_body->changed = changed;
}
bool NoteHelper::isNoteNewlyCreated() {
    ORVI_LOG(1, kNoteTag, "isNoteNewlyCreated()");
    return onOwnerThread("isNoteNewlyCreated") && m_body && m_body->newlyCreated;
}
void NoteHelper::setLaunchEditMode(int mode) {
    ORVI_LOG(1, kNoteTag, "setLaunchEditMode()");
    if (onOwnerThread("setLaunchEditMode") && m_body) m_body->launchEditMode = mode;
}
int NoteHelper::getLaunchEditMode() {
    return onOwnerThread("getLaunchEditMode") && m_body ? m_body->launchEditMode : 0;
}
// Sets a mark and changes nothing yet. The rows are rolled back and the cache is deleted when
// destruct() runs.
void NoteHelper::discardCurrentNote() {
    ORVI_LOG(1, kNoteTag, "discardCurrentNote()");
    if (onOwnerThread("discardCurrentNote") && m_body) m_body->discard = true;
}
bool NoteHelper::getDiscard() {
    ORVI_LOG(1, kNoteTag, "getDiscard()");
    return onOwnerThread("getDiscard") && m_body && m_body->discard;
}
bool NoteHelper::getCoverUpdateFlag() {
    return onOwnerThread("getCoverUpdateFlag") && m_body && m_body->coverUpdate;
}
void NoteHelper::setCoverUpdateFlag(bool flag) {
    if (onOwnerThread("setCoverUpdateFlag") && m_body) m_body->coverUpdate = flag;
}
float NoteHelper::getScaleRatio() {
    return onOwnerThread("getScaleRatio") && m_body ? m_body->scaleRatio : 1.0f;
}
int NoteHelper::getNoteMode() {
    return onOwnerThread("getNoteMode") && m_body ? m_body->noteMode : 0;
}
// The listener is not owned. It has to outlive the note or be replaced with null before it goes.
void NoteHelper::setOnUpdateListener(NoteListener::NoteUpdateListener* listener) {
    ORVI_LOG(1, kNoteTag, "setOnUpdateListener()");
    if (onOwnerThread("setOnUpdateListener") && m_body) m_body->updateListener = listener;
}
void NoteHelper::setOnPageHistoryListener(NoteListener::PageHistoryListener* listener) {
    ORVI_LOG(1, kNoteTag, "setOnPageHistoryListener()");
    if (onOwnerThread("setOnPageHistoryListener") && m_body) m_body->pageHistoryListener = listener;
}

void NoteHelper::setOpenedNoteDoc() {
    ORVI_LOG(1, kNoteTag, "setOpenedNoteDoc()");
    if (!onOwnerThread("setOpenedNoteDoc") || !m_body || !m_body->noteDoc) return;
    m_body->noteDoc->SetExtraDataInt(kOpenStateKey, 1);
}

// Asks the file at the stored full path, not the open document.
bool NoteHelper::isNoteLock() {
    ORVI_LOG(1, kNoteTag, "isNoteLock()");
    if (!onOwnerThread("isNoteLock") || !m_body) return false;
    auto path = sdkString(m_body->fullPath);
    return path && Orvi::NoteFile::IsLocked(path.get());
}

bool NoteHelper::isLandscapeTemplateCurrentNote() {
    ORVI_LOG(1, kNoteTag, "isLandscapeTemplateCurrentNote()");
    if (!onOwnerThread("isLandscapeTemplateCurrentNote")) return false;
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kNoteTag, "isLandscapeTemplateCurrentNote() : noteDocHelper is NULL ! ");
        return false;
    }
    return m_body->noteDoc->GetOrientation() == 1;
}

bool NoteHelper::hasVoiceMemo() {
    ORVI_LOG(1, kNoteTag, "hasVoiceMemo()");
    if (!onOwnerThread("hasVoiceMemo") || !m_body || !m_body->noteDoc) return false;
    return m_body->noteDoc->GetExtraDataStringArrayCount(kVoiceMemoKey) > 0;
}

// Gives the template's address in its local form. An empty address and the PDF conversion marker
// are returned unchanged, as they name no template to map; an address that cannot be mapped gives
// a null QString.
QString NoteHelper::getTemplateUri() {
    ORVI_LOG(1, kNoteTag, "getTemplateUri()");
    if (!onOwnerThread("getTemplateUri")) return QString();
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kNoteTag, "getTemplateUri() : noteDocHelper is NULL ! ");
        return QString();
    }
    const std::string uri = m_body->noteDoc->GetTemplateUri();
    if (uri.empty() || uri == "PdfToKvxConvertFile") return stdStringToCString(uri);
    std::string local;
    if (!mobileTemplateUriToLocal(uri, local)) return QString();
    return stdStringToCString(local);
}

GuideLineHelper* NoteHelper::getGuideLineHelper() {
    ORVI_LOG(1, kNoteTag, "getGuideLineHelper()");
    if (!onOwnerThread("getGuideLineHelper") || !m_body) return nullptr;
    return m_body->guideLineHelper.get();
}

bool NoteHelper::isCanvasViewAvail() {
    ORVI_LOG(1, kNoteTag, "isCanvasViewAvail()");
    return onOwnerThread("isCanvasViewAvail") && getView() != nullptr;
}

void NoteHelper::updateCanvasView() {
    ORVI_LOG(1, kNoteTag, "updateCanvasView()");
    if (!onOwnerThread("updateCanvasView")) return;
    if (Orvi::OrviView* view = getView()) view->Update();
}

// Calls the view's update(), which is a different member from the Update() used by
// updateCanvasView(); the two names differ in case alone.
void NoteHelper::invalidateCanvas() {
    if (!onOwnerThread("invalidateCanvas")) return;
    if (Orvi::OrviView* view = getView()) view->update();
}

void NoteHelper::startZoomPad() {
    if (!onOwnerThread("startZoomPad")) return;
    if (Orvi::OrviView* view = getView()) view->StartZoomPad();
}

void NoteHelper::stopZoomPad() {
    if (!onOwnerThread("stopZoomPad")) return;
    if (Orvi::OrviView* view = getView()) view->StopZoomPad();
}

// Follows the Linux link to the running program and gives its folder with a slash at the end:
// "/opt/app/bin/run" gives "/opt/app/bin/". If the link cannot be read the result is a null
// QString.
QString NoteHelper::getModuleFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return QString();
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return stdStringToCString(folder);
}

// ---- What the voice memos use

void NoteHelper::closeObjectPanel() {
    ORVI_LOG(1, kNoteTag, "closeObjectPanel()");
}

}  // namespace ControlCore
