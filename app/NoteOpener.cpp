#include "NoteOpener.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <filesystem>

#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "CommandRoute.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/StringUtils.h"
#include "FileDbOperation/FileDbOperation.h"
#include "FileInfo/FileInfo.h"
#include "KavelMultiDocTemplate.h"
#include "MainFrm.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteReader/NoteReader.h"
#include "ScribletWindow.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int UM_SHOW_PAGE = 1237;
constexpr int UM_ADD_PAGE = 1238;
constexpr int UM_NOTE_OPENED = 1269;

QString Text(const char* text) {
    return QCoreApplication::translate("Kavel", text);
}

QString FileNameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.mid(slash + 1) : path;
}

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

CNoteOpener::CNoteOpener(CMainFrame* frame, QStringList& openNotes,
                         std::shared_ptr<CChildFrameViews> views)
    : m_frame(frame),
      m_openNotes(openNotes),
      m_template(std::make_unique<CKavelMultiDocTemplate>(frame, openNotes, std::move(views))) {}

CNoteOpener::~CNoteOpener() = default;

void CNoteOpener::ShowNotice(const QString& title, const QString& message) {
    COneButtonDialog box(m_frame);
    box.m_strTitle = title;
    box.m_strMessage = message;
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
}

int CNoteOpener::RunPasswordPrompt(const QString& title, const QString& path, QString& password) {
    CCheckPasswordDlg prompt;
    prompt.SetTile(title);
    prompt.SetFilePath(path);
    prompt.SetCheckPurpose(0);
    const int result = prompt.DoModal();
    password = prompt.GetPassword();
    return result;
}

std::unique_ptr<IScribletWindow> CNoteOpener::CreateScribletWindow() {
    return std::make_unique<CScribletWindow>(m_frame);
}

void CNoteOpener::DropRowsOf(const std::string& path) {
    if (!FileInfo::isFileInDb(path)) return;
    // A note under a folder that is gone (a data folder on a disk not mounted) is not deleted
    // from the library: sync would take that for a deletion to send.
    const std::string folder = QFileInfo(QString::fromStdString(path)).path().toStdString();
    if (!IsDirectory(folder)) return;
    if (FileInfo::isNimbraSynced(path))
        FileDbOperation::retireFileRecord(path);
    else
        FileDbOperation::fileDeleteComplete(path);
}

void CNoteOpener::DeleteFileAndRows(const QString& path) {
    const std::string path8 = path.toStdString();
    std::error_code ec;
    std::filesystem::remove(path8, ec);
    FileDbOperation::fileDeleteComplete(path8);
    SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
}

int CNoteOpener::OpenNote(const QString& path, int pageIndex, int addPage, int discard) {
    ORVI_LOG(1, kLogPrefix, "CApplicationApp::OpenNote()  File Open ");
    if (m_frame != nullptr && !m_frame->isEnabled()) {
        if (m_scriblet != nullptr) m_scriblet->ShowAlreadyOpenNotice();
        return 0;
    }
    const std::string path8 = path.toStdString();
    if (!path.isEmpty() && path.contains(QChar(QChar::ReplacementCharacter)) &&
        !FileInfo::isFile(path8)) {
        // The name came with bytes that are no UTF-8 text (a note copied from an old drive):
        // the note is there, but its name cannot be handled.
        ORVI_LOG(0, kLogPrefix, "OpenNote(): the note's name is no UTF-8 text");
        ShowNotice(KavelString(57344),
                   Text("The name of this note cannot be handled (it is not UTF-8 text). "
                        "Rename it to open it:") +
                       QLatin1Char('\n') + FileNameOf(path));
        return 1;
    }
    if (path.isEmpty() || !FileInfo::isFile(path8)) {
        ShowNotice(KavelString(57344),
                   FileNameOf(path) + QLatin1Char(' ') + Text("file does not exist."));
        DropRowsOf(path8);
        SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
        return 1;
    }
    if (m_openNotes.size() >= kMaxOpenNotes) {
        if (discard == 1) DeleteFileAndRows(path);
        ShowNotice(KavelString(57344),
                   Text("You have exceeded the maximum number of notes you can have open. "
                        "\nPlease close your current note and try again."));
        return 0;
    }
    const QFileInfo info(path);
    if (ActivateOpenNote(path)) {
        if (QMdiSubWindow* child = m_frame != nullptr ? m_frame->GetActiveChild() : nullptr) {
            if (addPage == 1)
                SendKavelMessage(child, UM_ADD_PAGE, 0, 0);
            else
                SendKavelMessage(child, UM_SHOW_PAGE, pageIndex, 0);
        }
        // A note already open comes to the front; the focus stays where the user has it (a click
        // on its row in the library keeps the library's keys, Ctrl+I among them).
        SendKavelMessage(m_frame, UM_LIBRARY_NOTIFY, 0, reinterpret_cast<intptr_t>(&path));
        return 1;
    }
    NoteOpenInfo record;
    record.folder = info.path();
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    record.title = dot >= 0 ? name.left(dot) : name;
    record.pageIndex = pageIndex;
    record.newNote = discard == 1;
    record.addPage = addPage == 1;
    record.saveEnabled = 1;
    if (IsLockedNote(path)) {
        for (;;) {
            QString password;
            const int result = RunPasswordPrompt(record.title, path, password);
            if (result == IDCANCEL) return 1;
            if (result != IDOK) continue;
            record.password = password;
            const bool scriblet = IsScribletNote(path);
            if (!ValidateNoteFile(pageIndex, path, password, scriblet ? nullptr : &record.opened)) {
                ORVI_LOG(0, kLogPrefix,
                         "CApplicationApp::OpenNote()  File Open   ===>>>> File Is Invalid !!! ");
                return 0;
            }
            if (scriblet)
                OpenScribletWindow(path, record);
            else
                OpenDocumentWithInfo(path, record);
            return 1;
        }
    }
    const bool scriblet = IsScribletNote(path);
    if (!ValidateNoteFile(pageIndex, path, QString(), scriblet ? nullptr : &record.opened)) {
        ORVI_LOG(0, kLogPrefix,
                 "CApplicationApp::OpenNote()  File Open   ===>>>> File Is Invalid !!! ");
        return 0;
    }
    if (scriblet) {
        OpenScribletWindow(path, record);
    } else {
        OpenDocumentWithInfo(path, record);
        SendKavelMessage(m_frame, UM_LIBRARY_NOTIFY, 0, reinterpret_cast<intptr_t>(&path));
    }
    return 1;
}

void CNoteOpener::OpenSelectedNotes(const QStringList& paths) {
    auto isMemo = [](const QString& path) {
        std::string app;
        return FileInfo::getNoteAppName(path.toStdString(), app) &&
               (app == "Quick Note" || app == "Quick Note In Call");
    };
    for (const QString& path : paths) {
        if (isMemo(path)) continue;
        if (OpenNote(path, 0, 0, 0) == 0) return;
    }
    for (const QString& path : paths) {
        if (!IsScribletNote(path)) continue;
        OpenNote(path, 0, 0, 0);
        return;
    }
}

bool CNoteOpener::ValidateNoteFile(int pageIndex, const QString& path, const QString& password,
                                   std::shared_ptr<ControlCore::OpenedNoteDocument>* opened) {
    const std::string path8 = path.toStdString();
    bool valid = FileInfo::isKVXfile(path8) && FileInfo::isValidNoteFile(path8);
    // A first page the note does not have opens at its first page: the page must load, the
    // index is no fault of the file.
    auto opensAtPage = [pageIndex](Orvi::NoteDoc& note) {
        const int count = note.GetPageCount();
        const int page = pageIndex >= 0 && pageIndex < count ? pageIndex : 0;
        return count > 0 && note.GetPage(page) != nullptr;
    };
    if (valid && opened != nullptr) {
        // The editor's own open checks the note and is handed on: the note is read once. When
        // it fails, the read-only check below decides whether the file is at fault (a note that
        // reads but cannot be opened for editing is not refused as damaged).
        std::shared_ptr<ControlCore::OpenedNoteDocument> document =
            ControlCore::OpenedNoteDocument::open(path, password);
        if (document && document->document() != nullptr && opensAtPage(*document->document())) {
            *opened = std::move(document);
            return true;
        }
    }
    if (valid) {
        const std::string secret = password.toStdString();
        const bool locked = FileInfo::isLockedNoteFile(path8);
        valid = useReadOnlyNote(path8, locked ? &secret : nullptr, opensAtPage);
    }
    if (valid) return true;
    ShowNotice(KavelString(57344),
               FileNameOf(path) + QLatin1Char('\n') + Text("Invalid file format."));
    DropRowsOf(path8);
    return false;
}

void CNoteOpener::OpenDocumentWithInfo(const QString& path, const NoteOpenInfo& info) {
    m_template->SetOpenRequest(info);
    m_template->OpenDocumentFile(path, true, true);
    // The checked document went on to the note's document; an open that failed before drops it.
    m_template->GetOpenRequest().opened.reset();
    if (m_frame == nullptr) return;
    for (QWidget* w : m_frame->findChildren<QWidget*>())
        SendKavelMessage(w, UM_NOTE_OPENED, 0, 0, {}, 0);
    FocusEditorOf(path);
}

void CNoteOpener::FocusEditorOf(const QString& path) {
    // An opened note's page takes the keyboard focus from wherever the open was asked for (the
    // library's list keeps it otherwise), so that the editor's keys work at once. Once more when
    // the events of the open (the window's showing and activation) have run.
    CChildFrame* child = m_template->GetFrameOf(m_template->FindDocument(path));
    if (child == nullptr) return;
    QPointer<QWidget> editor = child->GetEditorView();
    if (editor.isNull()) return;
    editor->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, editor.data(), [editor] {
        if (!editor.isNull() && editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
    });
}

void CNoteOpener::OpenScribletWindow(const QString& path, const NoteOpenInfo& info) {
    if (m_scriblet != nullptr) return;
    std::unique_ptr<IScribletWindow> window = CreateScribletWindow();
    if (!window) {
        ORVI_LOG(0, kLogPrefix, "No quick-memo window in this build");
        return;
    }
    m_scriblet = window.get();
    window->SetNote(path, info);
    SendKavelMessage(m_frame, UM_LIBRARY_NOTIFY, 0, reinterpret_cast<intptr_t>(&path));
    // The frame takes no input while the memo is up; every open meanwhile is refused.
    if (m_frame != nullptr) m_frame->setEnabled(false);
    window->DoModal();
    if (m_frame != nullptr) m_frame->setEnabled(true);
    m_scriblet = nullptr;
}

bool CNoteOpener::ActivateOpenNote(const QString& path) {
    CApplicationDoc* document = m_template->FindDocument(path);
    CChildFrame* child = m_template->GetFrameOf(document);
    if (child == nullptr) return false;
    if (QMdiArea* group = child->mdiArea()) group->setActiveSubWindow(child);
    return true;
}

bool CNoteOpener::SaveOpenNoteIfChanged(const QString& path) {
    ControlCore::NoteHelper* helper = FindOpenNoteHelper(path);
    if (helper == nullptr || !helper->isNoteChanged()) return false;
    if (!ActivateOpenNote(path)) return false;
    return m_frame->OnCmdMsg(ID_FILE_SAVE_NOTE);
}

bool CNoteOpener::NoteIsOpen(const QString& path) const {
    for (const QString& open : m_openNotes) {
        if (!open.isEmpty() && open == path) return true;
    }
    return m_scriblet != nullptr && IsScribletNote(path) &&
           path.compare(m_scriblet->GetNotePath(), Qt::CaseInsensitive) == 0;
}

bool CNoteOpener::HasOpenNoteInFolder(const QString& folder) const {
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
    for (const QString& open : m_openNotes) {
        if (open.isEmpty()) continue;
        if (FileInfo::isBelowFolder(open.toStdString(), base.toStdString())) return true;
    }
    return false;
}

CApplicationDoc* CNoteOpener::FindOpenDocument(const QString& path) const {
    if (path.isEmpty()) return nullptr;
    for (CApplicationDoc* document : m_template->GetDocuments()) {
        ControlCore::NoteHelper* note = document->GetNoteHelper();
        if (note != nullptr && note->getCurrentNoteFullPath() == path) return document;
    }
    return nullptr;
}

ControlCore::NoteHelper* CNoteOpener::FindOpenNoteHelper(const QString& path) const {
    CApplicationDoc* document = FindOpenDocument(path);
    return document != nullptr ? document->GetNoteHelper() : nullptr;
}

QString CNoteOpener::GetScribletNotePath() const {
    return m_scriblet != nullptr ? m_scriblet->GetNotePath() : QString();
}

void CNoteOpener::CollectOpenNoteTags(QStringList& tags) const {
    for (CApplicationDoc* document : m_template->GetDocuments()) {
        ControlCore::NoteHelper* note = document->GetNoteHelper();
        if (note == nullptr || !note->isConstructed()) continue;
        const int pages = note->getTotalPageCount();
        for (int i = 0; i < pages; ++i) {
            const Orvi::PageDoc* page = note->getPageDoc(i);
            const int count = page != nullptr ? page->GetTagCount() : 0;
            if (count <= 0 || count > Orvi::PageDoc::kMaxTagCount) continue;
            std::vector<Orvi::String> pageTags(static_cast<size_t>(count));
            bool made = true;
            for (Orvi::String& tag : pageTags) made = tag.Construct() && made;
            if (!made || !page->GetTag(pageTags.data(), count)) continue;
            for (const Orvi::String& tag : pageTags) tags << SstringToCstring(&tag);
        }
    }
}
