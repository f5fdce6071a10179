/*
 * Adapts the opener's memo interface to the Scriblet dialog, and gives that dialog a host that
 * asks the running application for background pictures and covers. SetNote translates the opener's
 * request into the dialog's own type; the other calls go straight through. The dialog receives a
 * bare pointer to the host, so the host is built before it and destroyed after it.
 */
#include "ScribletWindow.h"

#include <QCoreApplication>
#include <QWidget>

#include "Application.h"
#include "Note/ScribletDlg.h"
#include "Note/ScribletView.h"

class CScribletWindow::Host : public IScribletHost {
public:
    QString GetScribletBackgroundPath(int index) const override {
        // An index outside 0 to kBackgroundCount - 1 gives an empty path without asking the
        // application.
        if (index < 0 || index >= CScribletDlg::kBackgroundCount) return {};
        auto* app = dynamic_cast<CApplicationApp*>(QCoreApplication::instance());
        return app != nullptr ? app->GetScribletBackgroundPath(index) : QString();
    }
    void ApplyNextDefaultCover(const QString& notePath) override {
        if (auto* app = dynamic_cast<CApplicationApp*>(QCoreApplication::instance()))
            app->ApplyNextDefaultCover(notePath);
    }
};

// The window has no parent: the opener disables the frame while the memo is up, which would
// disable a window it holds too. It is modal to the whole program instead.
CScribletWindow::CScribletWindow(QWidget*)
    : m_host(std::make_unique<Host>()),
      m_window(std::make_unique<CScribletDlg>(m_host.get(), nullptr)) {
    m_window->setWindowModality(Qt::ApplicationModal);
}

CScribletWindow::~CScribletWindow() {
    // Destroyed here explicitly, while the host it was given still exists.
    m_window.reset();
}

void CScribletWindow::SetNote(const QString& path, const NoteOpenInfo& info) {
    ControlCore::NoteOpenInfo request;
    // Folder and title may come with or without their endings: "/notes" and "Memo" become
    // "/notes/" and "Memo.kvx", while "/notes/" and "Memo.kvx" stay as they are.
    request.folder =
        info.folder.endsWith(QLatin1Char('/')) ? info.folder : info.folder + QLatin1Char('/');
    request.fileName = info.title.endsWith(QStringLiteral(".kvx"))
                           ? info.title
                           : info.title + QStringLiteral(".kvx");
    request.password = info.password;
    request.pageIndex = info.pageIndex;
    request.newlyCreated = info.newNote;
    m_window->SetNote(path, request);
}

int CScribletWindow::DoModal() {
    return m_window->DoModal();
}

void CScribletWindow::ShowAlreadyOpenNotice() {
    m_window->NotifyAlreadyOpen();
}

QString CScribletWindow::GetNotePath() const {
    return m_window->GetNotePath();
}
