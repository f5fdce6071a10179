#include "ApplicationDoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "ChildFrm.h"
#include "Common/CommonUtil.h"
#include "Common/RegisteredWindow.h"
#include "FileManager/PagePreViewListCtl.h"
#include "FileManager/PagePreview.h"
#include "KavelMultiDocTemplate.h"
#include "MainFrm.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "OpenNotes/OpenNotes.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Whether the path names a regular file that opens for reading. A FIFO or a device is no note,
// and opening one must not wait for a writer.
bool OpensForReading(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

}  // namespace

CApplicationDoc::CApplicationDoc(CKavelMultiDocTemplate* docTemplate) : m_template(docTemplate) {
    PageDataFormat();
    if (m_template) m_template->AddDocument(this);
}

CApplicationDoc::~CApplicationDoc() {
    OnCloseDocument();
    ClearPageThumbnails();
    if (m_template) m_template->RemoveDocument(this);
}

const QString& CApplicationDoc::PageDataFormat() {
    static const QString format = QStringLiteral("Page Data");
    return format;
}

bool CApplicationDoc::OnOpenDocument(const QString& path) {
    if (path.isEmpty() || !OpensForReading(path)) {
        ORVI_LOG(0, kLogPrefix, "CApplicationDoc::OnOpenDocument() cannot read %s",
                 path.toUtf8().constData());
        return false;
    }
    CopyOpenRequest();
    m_pathName = path;
    if (m_template) {
        m_template->OpenNotes().push_back(path);
        m_inOpenList = true;
    }
    return true;
}

void CApplicationDoc::OnCloseDocument() {
    if (!m_inOpenList || !m_template) return;
    m_inOpenList = false;
    QStringList& list = m_template->OpenNotes();
    const qsizetype at = list.indexOf(m_pathName);
    if (at >= 0) list.removeAt(at);
}

void CApplicationDoc::CopyOpenRequest() {
    if (!m_template) return;
    NoteOpenInfo& request = m_template->GetOpenRequest();
    NoteOpenInfo& mine = m_record.openInfo;
    mine.newNote = request.newNote;
    mine.addPage = request.addPage;
    if (request.pageIndex >= 0 && request.pageIndex <= kMaxPageIndex) {
        mine.pageIndex = request.pageIndex;
    } else {
        mine.pageIndex = 0;
        request.pageIndex = 0;
    }
    mine.folder = request.folder + QLatin1Char('/');
    mine.title = request.title + QStringLiteral(".kvx");
    mine.password = request.password;
    mine.opened = std::move(request.opened);
}

QString CApplicationDoc::NoteKey() const {
    if (m_record.openInfo.title.isEmpty()) return QString();
    return m_record.openInfo.folder + m_record.openInfo.title;
}

ControlCore::NoteHelper* CApplicationDoc::OpenNoteForView(QWidget* view, int canvasLeft,
                                                          int canvasTop, int canvasRight,
                                                          int canvasBottom, int viewLeft,
                                                          int viewTop, int viewRight,
                                                          int viewBottom) {
    NoteOpenInfo& info = m_record.openInfo;
    info.firstWord = 0;
    info.canvasWindow = view;
    info.canvasRect = QRectF(QPointF(canvasLeft, canvasTop), QPointF(canvasRight, canvasBottom));
    info.viewRect = QRectF(QPointF(viewLeft, viewTop), QPointF(viewRight, viewBottom));
    info.saveEnabled = 1;
    if (!m_template) return m_record.noteHelper;
    ControlCore::NoteOpenInfo open;
    open.parent = view;
    open.canvasRect =
        Orvi::RectF{static_cast<float>(canvasLeft), static_cast<float>(canvasTop),
                    static_cast<float>(canvasRight), static_cast<float>(canvasBottom)};
    open.firstRect = Orvi::RectF{static_cast<float>(viewLeft), static_cast<float>(viewTop),
                                 static_cast<float>(viewRight), static_cast<float>(viewBottom)};
    open.folder = info.folder;
    open.fileName = info.title;
    open.password = info.password;
    open.pageIndex = info.pageIndex;
    open.newlyCreated = info.newNote;
    open.opened = std::move(info.opened);
    m_record.noteHelper = m_template->GetNoteRegistry().openNote(&open);
    m_noteView = view;
    return m_record.noteHelper;
}

void CApplicationDoc::CloseNote() {
    if (!m_template || !m_record.noteHelper) return;
    // Whoever closes the note, the editor's listeners and in-place operations leave it first.
    if (auto* view = qobject_cast<CNoteEditView*>(m_noteView.data())) view->DetachNote();
    const QString key = m_record.noteHelper->getCurrentNoteFullPath();
    m_record.noteHelper = nullptr;
    m_template->GetNoteRegistry().closeNote(key);
}

bool CApplicationDoc::RenameNote(const QString& newPath, const QString& oldPath) {
    if (!m_template || !m_record.noteHelper) return false;
    return m_template->GetNoteRegistry().renameNote(newPath, oldPath);
}

void CApplicationDoc::ReplaceOpenNotePath(const QString& oldPath, const QString& newPath) {
    if (!m_template) return;
    QStringList& list = m_template->OpenNotes();
    const qsizetype at = list.indexOf(oldPath);
    if (at >= 0) list[at] = newPath;
}

bool CApplicationDoc::InitPageThumbnails(int count) {
    m_record.loadedCount = 0;
    if (count < 0) return false;
    for (int i = 0; i < count; ++i)
        m_record.thumbnails.push_back(std::make_unique<CNoteThumbnailObject>());
    return GetPageThumbnailCount() == count;
}

void CApplicationDoc::AddPageThumbnail(QImage image) {
    m_record.thumbnails.push_back(std::make_unique<CNoteThumbnailObject>(std::move(image)));
}

void CApplicationDoc::InsertPageThumbnail(int index, QImage image) {
    auto entry = std::make_unique<CNoteThumbnailObject>(std::move(image));
    auto& list = m_record.thumbnails;
    // 0 (or below) at the head, inside the list before the entry at index, else at the tail.
    if (index <= 0) {
        list.insert(list.begin(), std::move(entry));
    } else if (index < GetPageThumbnailCount()) {
        list.insert(list.begin() + index, std::move(entry));
    } else {
        list.push_back(std::move(entry));
    }
}

void CApplicationDoc::SetPageThumbnailImage(QImage image, int index, int loaded) {
    if (index >= 0 && index < GetPageThumbnailCount()) {
        // A page preview of the note shown meanwhile did not wait for the picture: it takes it.
        if (auto* frame = qobject_cast<CMainFrame*>(GetMainFrameWindow()); frame && !image.isNull())
            if (auto* preview = qobject_cast<CPagePreview*>(frame->GetPagePreview());
                preview != nullptr && preview->IsOpenNote() && preview->NotePath() == m_pathName)
                preview->PageList()->SetPagePicture(index, image);
        m_record.thumbnails[static_cast<size_t>(index)]->Info().image = std::move(image);
    } else {
        AddPageThumbnail(std::move(image));
    }
    if (loaded != 1) return;
    // The count never passes the entries there are: an image appended for a far index counts as
    // the last entry.
    const int size = GetPageThumbnailCount();
    m_record.loadedCount = index >= 0 && index < size ? index + 1 : size;
    if (m_record.noteHelper && m_record.noteHelper->isConstructed() &&
        m_record.loadedCount == m_record.noteHelper->getTotalPageCount())
        m_record.allLoaded = 1;
}

bool CApplicationDoc::RemovePageThumbnail(int index) {
    auto& list = m_record.thumbnails;
    if (list.empty()) return true;
    if (index < 0 || index >= GetPageThumbnailCount()) return false;
    list.erase(list.begin() + index);
    return true;
}

void CApplicationDoc::SetPageThumbnailValue(int index, int value) {
    if (index < 0 || index >= GetPageThumbnailCount()) return;
    m_record.thumbnails[static_cast<size_t>(index)]->Info().value = value;
}

void CApplicationDoc::ClearPageThumbnails() {
    m_record.thumbnails.clear();
}

const CNoteThumbnailObject* CApplicationDoc::GetPageThumbnail(int index) const {
    if (index < 0 || index >= GetPageThumbnailCount()) return nullptr;
    return m_record.thumbnails[static_cast<size_t>(index)].get();
}

int CApplicationDoc::GetPrintPageAt(int index) const {
    if (index < 0 || index >= m_record.printPages.size()) return 0;
    bool ok = false;
    const int page = m_record.printPages.at(index).trimmed().toInt(&ok, 10);
    return ok ? page : 0;
}

QString CApplicationDoc::GetNotePath() const {
    return m_pathName;
}

void CApplicationDoc::SetRecordPath(const QString& path) {
    const QFileInfo info(path);
    m_record.openInfo.folder = info.path() + QLatin1Char('/');
    m_record.openInfo.title = info.fileName();
}

void CApplicationDoc::SetOpenedNotePath(const QString& folder, const QString& fileName,
                                        const QString& path) {
    ControlCore::NoteHelper* note = m_record.noteHelper;
    if (!note) return;
    const QString oldKey = note->getCurrentNoteFullPath();
    note->setCurrentNoteFilePath(folder.endsWith(QLatin1Char('/')) ? folder
                                                                   : folder + QLatin1Char('/'));
    note->setCurrentNoteFileName(fileName);
    note->setCurrentNoteFullPath(path);
    note->setOpenedNoteDoc();
    if (oldKey != path) RenameNote(path, oldKey);
}

void CApplicationDoc::SetPathName(const QString& path) {
    ReplaceOpenNotePath(m_pathName, path);
    m_pathName = path;
    SetTitle(QFileInfo(path).fileName());
}

void CApplicationDoc::SetTitle(const QString& title) {
    m_title = title;
    if (!m_template) return;
    if (CChildFrame* frame = m_template->GetFrameOf(this)) frame->setWindowTitle(title);
}

bool CApplicationDoc::IsOtherNoteOpen(const QString& path) const {
    if (!m_template) return false;
    const CApplicationDoc* other = m_template->FindDocument(path);
    return other != nullptr && other != this;
}

bool CApplicationDoc::IsLibraryNotifyOnSave() const {
    CMainFrame* frame = m_template ? m_template->GetFrame() : nullptr;
    return frame == nullptr || frame->IsLibraryNotifyOnSave();
}

void CApplicationDoc::OnEditorFocused() {
    CMainFrame* frame = m_template ? m_template->GetFrame() : nullptr;
    if (frame != nullptr && !frame->IsLibraryFloating()) frame->SetLibraryFocusFlag(false);
}

void CApplicationDoc::PostToSubscribedWindows(int message, intptr_t wParam) {
    ::PostToSubscribedWindows(message, wParam);
}

void CApplicationDoc::SendToSubscribedWindows(int message, intptr_t wParam, intptr_t lParam) {
    ::SendToSubscribedWindows(message, wParam, lParam);
}
