#pragma once

// The note file type in the user's desktop: the MIME type application/kvx ("*.kvx", a kind of
// zip archive) and the program's launcher that opens it. When no folder of XDG_DATA_DIRS
// carries them (the program is not installed), they are written under the user's data folder
// ($XDG_DATA_HOME): "mime/packages/kavel.xml", then the MIME database is rebuilt there, and
// "applications/kavel.desktop" starting the running program. Files already up to date are not
// touched.

#include <QString>

constexpr const char* kNoteMimeType = "application/kvx";

// The program's launcher for the program at the given path.
QByteArray LauncherEntry(const QString& program);
// The MIME package of the note type.
QByteArray MimePackage();

// Registers both for the program at the given path; false when a file could not be written.
bool RegisterFileTypes(const QString& program);
