// The application's commands that concern the whole program: Save All, Close all, Exit, Help,
// About and the framework's new document.

#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "ChildFrm.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "HelpDlg/HelpAbout.h"
#include "MainFrm.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kAppCommandsLogPrefix = "[APP] ";
// The framework's commands the application answers.
constexpr int kFileNewCommand = 57600;
constexpr int kFilePrintSetupCommand = 57606;
constexpr int kFrameworkAboutCommand = 57664;
constexpr int kLibraryRefreshMessage = 1358;

CMainFrame* CommandFrame() {
    return dynamic_cast<CMainFrame*>(GetMainFrameWindow());
}

// Closes the active note window's object panel and stops its recording and replay.
void PrepareActiveNote(CMainFrame* frame) {
    if (frame == nullptr) return;
    if (QMdiSubWindow* child = frame->GetActiveChild()) {
        SendKavelMessage(child, UM_CLOSE_OBJECT_PANEL, 0, 0, {}, 0);
        SendKavelMessage(child, UM_STOP_RECORDING, 0, 0, {}, 0);
    }
}

// Closes the active note window while one is active and the budget lasts; false when a window
// refused to close.
bool CloseActiveChildren(CMainFrame& frame, int budget) {
    QMdiSubWindow* refused = nullptr;
    while (budget != 0) {
        QMdiSubWindow* child = frame.GetActiveChild();
        if (child == nullptr) return true;
        // A window that comes back active after closing did not go.
        if (child == refused || !child->close()) return false;
        refused = child;
        if (budget > 0) --budget;
    }
    return true;
}

}  // namespace

void CApplicationApp::RegisterApplicationCommands() {
    auto on = [this](void (CApplicationApp::*handler)()) {
        return [this, handler](int) { (this->*handler)(); };
    };
    OnCommandId(ID_FILE_SAVE_ALL, on(&CApplicationApp::OnFileSaveAll));
    OnCommandId(ID_FILE_CLOSE_ALL, on(&CApplicationApp::OnFileCloseAll));
    OnCommandId(ID_APP_EXIT, on(&CApplicationApp::OnAppExit));
    OnCommandId(ID_HELP_KAVEL, on(&CApplicationApp::OnHelp));
    OnCommandId(ID_APP_ABOUT_KAVEL, on(&CApplicationApp::OnAppAbout));
    OnCommandId(kFrameworkAboutCommand, on(&CApplicationApp::OnAppAbout));
    OnCommandId(kFileNewCommand, on(&CApplicationApp::OnFileNew));
    OnCommandId(kFilePrintSetupCommand, on(&CApplicationApp::OnFilePrintSetup));
    for (int id : {ID_FILE_SAVE_ALL, ID_FILE_CLOSE_ALL})
        OnUpdateId(id, [this](CCmdUI& ui) { ui.Enable(!m_openNotes.isEmpty()); });
}

void CApplicationApp::OnFileSaveAll() {
    ORVI_LOG(1, kAppCommandsLogPrefix, "CApplicationApp::OnFileSaveAll()");
    CMainFrame* frame = CommandFrame();
    if (frame == nullptr) return;
    frame->SetLibraryNotifyOnSave(false);
    // Each note window once, whichever tab group holds it.
    for (QMdiArea* group : frame->GetTabGroups()) {
        for (QMdiSubWindow* window : group->subWindowList()) {
            auto* child = dynamic_cast<CChildFrame*>(window);
            if (child == nullptr) continue;
            RouteCommand({child->GetRouteView(), child}, ID_FILE_SAVE_NOTE);
        }
    }
    SendToLibraryBar(kLibraryRefreshMessage, 0, 0);
    frame->SetLibraryNotifyOnSave(true);
}

void CApplicationApp::OnFileCloseAll() {
    ORVI_LOG(1, kAppCommandsLogPrefix, "CApplicationApp::OnFileCloseAll()");
    CMainFrame* frame = CommandFrame();
    if (frame == nullptr || m_openNotes.isEmpty()) return;
    CloseActiveChildren(*frame, static_cast<int>(m_openNotes.size()));
}

void CApplicationApp::OnAppExit() {
    ORVI_LOG(1, kAppCommandsLogPrefix, "CApplicationApp::OnAppExit()");
    CMainFrame* frame = CommandFrame();
    if (frame == nullptr) return;
    const CNoteOptions* options = NoteOptions();
    const bool staySignedIn = options != nullptr && options->m_values.staySignedIn;
    SendKavelMessage(frame, staySignedIn ? UM_STOP_SYNC : UM_SIGN_OUT_QUIET, 0, 0);
    if (!CloseActiveChildren(*frame, -1)) return;
    frame->close();
}

QString CApplicationApp::HelpFilePath() {
    return QFileInfo(QString::fromStdString(getProgramFolder()) +
                     QStringLiteral("/Help/NoteHelp.html"))
        .absoluteFilePath();
}

QWidget* CApplicationApp::GetHelpViewer() const {
    return m_helpViewer.data();
}

void CApplicationApp::OnHelp() {
    ORVI_LOG(1, kAppCommandsLogPrefix, "CApplicationApp::OnHelp()");
    PrepareActiveNote(CommandFrame());
    if (m_helpViewer == nullptr) {
        auto* viewer = new QDialog(nullptr, Qt::Window);
        viewer->setObjectName(QStringLiteral("HelpViewer"));
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle(QCoreApplication::translate("Kavel", "Kavel Help"));
        auto* browser = new QTextBrowser(viewer);
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setOpenExternalLinks(true);
        auto* layout = new QVBoxLayout(viewer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        viewer->resize(900, 700);
        m_helpViewer = viewer;
    }
    auto* browser = m_helpViewer->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    const QString path = HelpFilePath();
    if (QFileInfo(path).isFile()) {
        browser->setSource(QUrl::fromLocalFile(path));
    } else {
        // The viewer tells of a missing page itself.
        browser->setPlainText(QCoreApplication::translate("Kavel", "The help file %1 is missing.")
                                  .arg(QDir::toNativeSeparators(path)));
    }
    m_helpViewer->show();
    m_helpViewer->raise();
    m_helpViewer->activateWindow();
}

void CApplicationApp::OnAppAbout() {
    ORVI_LOG(1, kAppCommandsLogPrefix, "CApplicationApp::OnAppAbout()");
    CMainFrame* frame = CommandFrame();
    PrepareActiveNote(frame);
    if (m_aboutRunner) {
        m_aboutRunner();
        return;
    }
    CHelpAbout about(frame);
    about.DoModal();
}

void CApplicationApp::OnFileNew() {
    // The framework would make an empty document here; the program never does.
}

QPrinter& CApplicationApp::GetPrinter() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

void CApplicationApp::OnFilePrintSetup() {
    ORVI_LOG(1, kAppCommandsLogPrefix, "CApplicationApp::OnFilePrintSetup()");
    QPageSetupDialog dialog(&GetPrinter(), CommandFrame());
    dialog.exec();
}
