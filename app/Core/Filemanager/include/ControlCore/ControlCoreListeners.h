#pragma once

// Interfaces through which the library core talks back to the windows and workers that call it.

#include <string>

namespace ControlCore {

// Progress of a long row operation (import, lock, unlock, refresh), in percent.
class updatePageProgressListener {
public:
    virtual ~updatePageProgressListener() = default;
    virtual void updateProgress(int percent) = 0;
};

// The folder watcher's ignore lists: paths the program itself is about to write or delete, so
// that their change notifications are not taken for the user's.
class AddIgnoreWatcherListListener {
public:
    virtual ~AddIgnoreWatcherListListener() = default;
    // The list of sync writes.
    virtual void addSyncIgnorePath(std::string path) = 0;
    // The list of the program's own writes and deletions.
    virtual void addIgnorePath(std::string path) = 0;
};

}  // namespace ControlCore
