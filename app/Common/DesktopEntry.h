#pragma once

// Desktop entry files (the freedesktop.org format): the program's launcher and its auto-start
// entry.

#include <QString>

// The program path as an argument of a desktop entry's Exec key: quoted when it holds anything
// but plain path characters, with the characters the format reserves escaped.
QString DesktopExecArgument(const QString& program);

// Writes the text as the whole file through a file beside it that replaces it with one rename;
// the folder is made when missing. Nothing is written when the file already holds the text.
// False when it could not be written; changed tells whether it was.
bool WriteFileIfChanged(const QString& path, const QByteArray& text, bool* changed = nullptr);
