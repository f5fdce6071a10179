#pragma once

// The file half of a tag change: one note opened writable through the document library, the tag
// taken off (and the new one put on) every page that carries it, the note saved in place and
// closed. Pages are compared by their own tag lists, so a page whose row is missing changes too.

#include <cstdint>
#include <string>
#include <vector>

namespace ControlCore {
class AddIgnoreWatcherListListener;
}

namespace TagManager::detail {

// A page whose tag list changed, with its last-edited time (seconds) as the saved note holds it.
struct ChangedPage {
    int32_t index = 0;
    int64_t seconds = 0;
};

struct TagFileEdit {
    const std::string* oldTag = nullptr;
    const std::string* newTag = nullptr;  // null: the tag is removed
    bool skipLocked = false;              // a locked note is left alone and is no failure
};

enum class FileEditResult {
    Saved,      // the note file holds the change (pages lists what changed)
    Unchanged,  // no page carried the tag: the file was not written
    Skipped,    // locked, left alone as asked
    Failed,     // the file is as it was; the thread's last error says why
};

// Changes the note file at path (inside the data folder). The listener hears the note's path, the
// path followed by ".tmp" and folder just before the save.
FileEditResult editNoteFile(const std::string& path, const std::string& folder,
                            const TagFileEdit& edit,
                            ControlCore::AddIgnoreWatcherListListener* listener,
                            std::vector<ChangedPage>& pages);

}  // namespace TagManager::detail
