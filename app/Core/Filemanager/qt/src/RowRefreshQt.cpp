#include "RowRefreshQt.h"

#include <string>

#include "LibraryCoreQt.h"

namespace {

std::string U8(const QString& text) {
    return LibraryCoreQt::toUtf8(text);
}

}  // namespace

namespace RowRefresh {

int refreshFileRecord(const QString& path, int syncKind, const SyncValues* syncValues,
                      const std::atomic<bool>* running,
                      ControlCore::updatePageProgressListener* listener) {
    return refreshFileRecord(U8(path), syncKind, syncValues, running, listener);
}

bool lockNote(const QString& path, const QString& password,
              ControlCore::updatePageProgressListener* listener) {
    return lockNote(U8(path), U8(password), listener);
}

bool unlockNote(const QString& path, const QString& password) {
    return unlockNote(U8(path), U8(password));
}

bool updateLockState(const QString& path, bool locked,
                     ControlCore::updatePageProgressListener* listener,
                     const std::atomic<bool>* cancel) {
    return updateLockState(U8(path), locked, listener, cancel);
}

bool setFavorite(const QString& path, bool favorite) {
    return setFavorite(U8(path), favorite);
}

bool setCoverImage(const QString& path, const QString& password, const QString& coverImagePath) {
    return setCoverImage(U8(path), U8(password), U8(coverImagePath));
}

bool updateModifiedTime(const QString& path) {
    return updateModifiedTime(U8(path));
}

bool convertScribletMemo(const QString& memoPath, const QString& notePath,
                         const QString& password) {
    return convertScribletMemo(U8(memoPath), U8(notePath), U8(password));
}

}  // namespace RowRefresh
