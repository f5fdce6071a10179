/*
 * Moves a folder's entries into another folder by sending the frame window a cut and then a paste,
 * and finally asks for the source to be deleted if it is empty.
 */
#include "FileManager/FolderMerge.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "Common/CommonUtil.h"
#include "FileManager/KVXFileManager.h"
#include "orvi/Log.h"

void mergeFolderInto(const QString& source, const QString& target) {
    ORVI_LOG(0, "[APP] ", "mergeFolderInto()");
    const QFileInfo info(source);
    // isDir also holds for a link to a folder, hence the second test.
    if (!info.isDir() || info.isSymLink()) return;
    QStringList entries;
    const QDir folder(source);
    for (const QString& name : folder.entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        entries << source + QLatin1Char('/') + name;
    // An empty source skips straight to the deletion.
    if (!entries.isEmpty()) {
        SendMessageToFrameWindow(15, UM_FM_CUT, UM_FM_CUT, reinterpret_cast<intptr_t>(&entries));
        SendMessageToFrameWindow(15, UM_FM_PASTE, 0, reinterpret_cast<intptr_t>(&target));
    }
    // What the user chose to keep (a conflict answered No) keeps its folder.
    SendMessageToFrameWindow(15, UM_FM_DELETE_FOLDER_TREE, reinterpret_cast<intptr_t>(&source),
                             UM_FM_ONLY_WHEN_EMPTY);
}
