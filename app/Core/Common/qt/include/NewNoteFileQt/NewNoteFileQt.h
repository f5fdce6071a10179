#pragma once

// The windows' forms of the new note files (NewNoteFile/NewNoteFile.h): the same operations on
// QString paths.

#include <QString>

bool createNoteFile(const QString& notePath, const QString& templatePath,
                    const QString& baseFolder);
bool createScribletNoteFile(const QString& notePath, const QString& templatePath,
                            const QString& baseFolder);
