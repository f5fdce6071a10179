#pragma once

// The core's report of the paths it writes, into the folder watcher's ignore lists: the
// program's own writes and the sync's.

#include <string>

#include "ControlCore/ControlCoreListeners.h"

class CAddIgnoreWatcherListener : public ControlCore::AddIgnoreWatcherListListener {
public:
    // Appends the path to the sync writes' ignore list.
    void addSyncIgnorePath(std::string path) override;
    // Appends the path to the program's own writes' ignore list.
    void addIgnorePath(std::string path) override;
};
