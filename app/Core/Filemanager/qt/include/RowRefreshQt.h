#pragma once

// The windows' forms of the row refresh and the attribute changes: the same operations taking
// QString, converted as LibraryCoreQt converts.

#include <QString>
#include <atomic>

#include "RowRefresh/RowRefresh.h"

namespace ControlCore {
class updatePageProgressListener;
}

namespace RowRefresh {
int refreshFileRecord(const QString& path, int syncKind = kNoSync,
                      const SyncValues* syncValues = nullptr,
                      const std::atomic<bool>* running = nullptr,
                      ControlCore::updatePageProgressListener* listener = nullptr);
bool lockNote(const QString& path, const QString& password,
              ControlCore::updatePageProgressListener* listener = nullptr);
bool unlockNote(const QString& path, const QString& password);
bool updateLockState(const QString& path, bool locked,
                     ControlCore::updatePageProgressListener* listener = nullptr,
                     const std::atomic<bool>* cancel = nullptr);
bool setFavorite(const QString& path, bool favorite);
bool setCoverImage(const QString& path, const QString& password, const QString& coverImagePath);
bool updateModifiedTime(const QString& path);
bool convertScribletMemo(const QString& memoPath, const QString& notePath, const QString& password);
}  // namespace RowRefresh
