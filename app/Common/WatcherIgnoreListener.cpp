/*
 * Turns each reported path from UTF-8 into a QString and passes it to the matching ignore list.
 */
#include "Common/WatcherIgnoreListener.h"

#include <QString>

#include "Common/CommonUtil.h"

void CAddIgnoreWatcherListener::addSyncIgnorePath(std::string path) {
    AddSyncWatcherIgnorePath(QString::fromStdString(path));
}

void CAddIgnoreWatcherListener::addIgnorePath(std::string path) {
    AddWatcherIgnorePath(QString::fromStdString(path));
}
