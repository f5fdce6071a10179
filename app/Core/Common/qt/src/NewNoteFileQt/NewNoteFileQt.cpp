/*
 * Both functions turn their three QString arguments into UTF-8 std::string and hand them to the
 * std::string overload of the same name, whose result they return unchanged.
 */
#include "NewNoteFileQt/NewNoteFileQt.h"

#include "NewNoteFile/NewNoteFile.h"

bool createNoteFile(const QString& notePath, const QString& templatePath,
                    const QString& baseFolder) {
    return createNoteFile(notePath.toStdString(), templatePath.toStdString(),
                          baseFolder.toStdString());
}

bool createScribletNoteFile(const QString& notePath, const QString& templatePath,
                            const QString& baseFolder) {
    return createScribletNoteFile(notePath.toStdString(), templatePath.toStdString(),
                                  baseFolder.toStdString());
}
