#pragma once

// The options dialog's view of the program: the system's folder chooser, the program's folders,
// the library's move (through the application) and the main frame's automatic-sync timer.

#include "Option/OptionHost.h"

class IMainFrame;

class CProgramOptionHost : public COptionHost {
public:
    explicit CProgramOptionHost(IMainFrame* frame) : m_frame(frame) {}

    QString ChooseFolder(QWidget* parent, const QString& title) override;
    QStringList ProgramFolders() override;
    int MoveLibrary(const QString& from, const QString& to) override;
    void RestartAutoSyncTimer() override;

private:
    IMainFrame* m_frame;
};
