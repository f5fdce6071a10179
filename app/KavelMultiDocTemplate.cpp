#include "KavelMultiDocTemplate.h"

#include <QApplication>
#include <QMdiArea>

#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "MainFrm.h"
#include "OpenNotes/OpenNotes.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[APP] ";
}

CKavelSpliteWnd::CKavelSpliteWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("KavelSpliteWnd"));
    // Rows are set by the note window only: no handle to drag, and a row may be 0 high.
    setHandleWidth(0);
    setChildrenCollapsible(true);
}

CKavelMultiDocTemplate::CKavelMultiDocTemplate(CMainFrame* frame, QStringList& openNotes,
                                               std::shared_ptr<CChildFrameViews> views)
    : m_frame(frame),
      m_openNotes(openNotes),
      m_views(views ? std::move(views) : std::make_shared<CChildFrameViews>()),
      m_registry(std::make_unique<ControlCore::Note>()),
      m_signals(std::make_unique<QObject>()) {
    m_openRequest.pageIndex = -1;
}

CKavelMultiDocTemplate::~CKavelMultiDocTemplate() {
    m_signals.reset();
    // Note windows still open go first; each takes its document with it.
    for (CApplicationDoc* document : std::vector<CApplicationDoc*>(m_documents)) {
        if (CChildFrame* child = GetFrameOf(document)) delete child;
    }
    for (CApplicationDoc* document : m_documents) document->OnCloseDocument();
    m_documents.clear();
}

void CKavelMultiDocTemplate::SetOpenRequest(const NoteOpenInfo& info) {
    m_openRequest = NoteOpenInfo();
    m_openRequest = info;
}

void CKavelMultiDocTemplate::AddDocument(CApplicationDoc* document) {
    m_documents.push_back(document);
}

void CKavelMultiDocTemplate::RemoveDocument(CApplicationDoc* document) {
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), document),
                      m_documents.end());
}

CChildFrame* CKavelMultiDocTemplate::GetFrameOf(const CApplicationDoc* document) const {
    if (document == nullptr) return nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* child = qobject_cast<CChildFrame*>(w);
        if (child != nullptr && child->GetDocument() == document) return child;
    }
    return nullptr;
}

CApplicationDoc* CKavelMultiDocTemplate::FindDocument(const QString& path) const {
    if (path.isEmpty()) return nullptr;
    for (CApplicationDoc* document : m_documents) {
        if (document->GetPathName() == path) return document;
    }
    return nullptr;
}

CApplicationDoc* CKavelMultiDocTemplate::OpenDocumentFile(const QString& path, bool,
                                                          bool makeVisible) {
    ORVI_LOG(1, kLogPrefix, "CKavelMultiDocTemplate::OpenDocumentFile()");
    auto document = std::make_unique<CApplicationDoc>(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_opening = true;
    const bool opened = document->OnOpenDocument(path);
    m_opening = false;
    QApplication::restoreOverrideCursor();
    if (!opened) return nullptr;
    document->SetPathName(path);
    CApplicationDoc* result = document.get();
    auto* child = new CChildFrame(std::move(document), *m_views, m_frame);
    if (!child->OnCreateClient()) {
        ORVI_LOG(0, kLogPrefix, "The note window could not be made");
        delete child;
        return nullptr;
    }
    child->setWindowTitle(result->GetTitle());
    if (m_frame != nullptr) {
        if (QMdiArea* group = m_frame->GetMdiClient()) {
            WatchActivation(group);
            group->addSubWindow(child);
        }
    }
    m_opening = true;
    child->InitialUpdateFrame(makeVisible);
    m_opening = false;
    return result;
}

void CKavelMultiDocTemplate::WatchActivation(QMdiArea* group) {
    if (group->property("kavelWatched").toBool()) return;
    group->setProperty("kavelWatched", true);
    QObject::connect(group, &QMdiArea::subWindowActivated, m_signals.get(),
                     [this, group](QMdiSubWindow* sub) {
                         if (sub == m_lastActive.data()) return;
                         // The program lost the activation (another program's window, or the
                         // window manager holding the input while it moves a box): the area
                         // lets go of its note window, which stays open and gets it back with
                         // the activation. The note has not left: its bars and the Toolbox
                         // stay, so the editor keeps its size and the page its place.
                         QMdiSubWindow* last = m_lastActive.data();
                         if (sub == nullptr && last != nullptr && !group->isActiveWindow() &&
                             !last->isHidden() && group->subWindowList().contains(last))
                             return;
                         // A window being destroyed is no note window any more.
                         auto* now = qobject_cast<CChildFrame*>(sub);
                         auto* before = qobject_cast<CChildFrame*>(m_lastActive.data());
                         m_lastActive = sub;
                         if (before != nullptr) before->OnMDIActivate(false, now, before);
                         if (now != nullptr) now->OnMDIActivate(true, now, before);
                     });
}
