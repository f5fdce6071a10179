/*
 * Passes the options dialog's requests on to Qt, the running application or the main frame,
 * keeping no state but the frame pointer, which may be null.
 */
#include "ProgramOptionHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "MainFrm.h"
#include "OperationJournal/LibraryMove.h"

// Starts in the user's home folder; a cancelled chooser gives an empty string.
QString CProgramOptionHost::ChooseFolder(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title, QDir::homePath(),
                                             QFileDialog::ShowDirsOnly);
}

QStringList CProgramOptionHost::ProgramFolders() {
    return {QString::fromStdString(getProgramFolder()), QCoreApplication::applicationDirPath()};
}

int CProgramOptionHost::MoveLibrary(const QString& from, const QString& to) {
    auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
    // With no application object of this class, callers still get a LibraryMoveResult as an int.
    if (app == nullptr) return static_cast<int>(FileOps::LibraryMoveResult::Failed);
    return app->MoveLibrary(from, to);
}

void CProgramOptionHost::RestartAutoSyncTimer() {
    if (m_frame != nullptr) m_frame->RestartAutoSyncTimer();
}
