#pragma once

// What the options dialog needs of the program: the folder chooser, the library's move to a new
// data folder and the automatic-sync timer. The program gives its own; tests give scripted ones.

#include <QString>

class QWidget;

class COptionHost {
public:
    virtual ~COptionHost() = default;
    // The folder the user chose (title above the chooser, starting in the home folder); "" when
    // the chooser was cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title) = 0;
    // The folders the data folder may not be: the program's installed files and executable.
    virtual QStringList ProgramFolders() = 0;
    // Moves the library from the data folder `from` to `to`: the folder watcher stopped, the
    // Scriblet marker released, the move (whole or nothing), the new folder stored and the
    // watcher and marker taken up again, the frame and the library bar told. A
    // FileOps::LibraryMoveResult.
    virtual int MoveLibrary(const QString& from, const QString& to) = 0;
    virtual void RestartAutoSyncTimer() = 0;
};
