#pragma once

// Where the program's file dialogs start: the folder the user last chose a file of that kind in
// (import, export, pictures...), or the user's home; never the program's working folder.

#include <QString>

// The folder a file dialog of the kind starts in: the remembered one when it is an absolute
// path to a folder that is still there, else the preferred folder when it is one, else the
// user's home.
QString FileDialogStartFolder(const QString& kind, const QString& preferred = QString());

// Remembers where the user chose: the folder itself, or a file's folder. An empty or relative
// choice is not remembered.
void RememberFileDialogFolder(const QString& kind, const QString& chosen);
