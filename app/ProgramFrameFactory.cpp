#include "ProgramFrameFactory.h"

#include "Application.h"
#include "ApplicationDoc.h"
#include "EditPageHelper/EditPageHelper.h"
#include "LibraryBar.h"
#include "MainFrm.h"
#include "NoteOpener.h"

QDockWidget* CProgramFrameFactory::CreateLibraryBar(CMainFrame& frame) {
    // No pane docks into the library pane or tabs with it.
    frame.setDockOptions(frame.dockOptions() & ~QMainWindow::AllowTabbedDocks);
    auto* bar = new CLibraryBar(&frame);
    bar->Create(QObject::tr("List"), &frame, QSize(310, 400), Qt::LeftDockWidgetArea);
    bar->CreateViews();
    // The database follows the disk before the frame is made: the tree is built from it now.
    bar->RebuildTree();
    CApplicationApp* app = &m_app;
    bar->GetTreeView()->SetOpenNoteCheck([app](const QString& path) {
        CNoteOpener* opener = app->GetNoteOpener();
        return opener != nullptr && opener->NoteIsOpen(path);
    });
    return bar;
}

std::shared_ptr<ControlCore::EditPageHelper> CProgramFrameFactory::CreateEditPageHelper(
    CMainFrame&) {
    return std::make_shared<ControlCore::EditPageHelper>();
}

int CProgramFrameFactory::OpenNote(const QString& path, int pageIndex, int addPage, int discard) {
    return m_app.OpenNote(path, pageIndex, addPage, discard);
}

INoteDocument* CProgramFrameFactory::FindOpenDocument(const QString& path) {
    CNoteOpener* opener = m_app.GetNoteOpener();
    return opener != nullptr ? opener->FindOpenDocument(path) : nullptr;
}
