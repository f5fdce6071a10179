#pragma once

// The file an import writes: a private file beside the destination note (same folder, so one
// rename replaces the destination), hidden and named so that it is never taken for a note:
// ".<note file name>.<6 random characters>.import". Once it is complete, commit() keeps the
// note it replaces as a hard link ("<private file>.old"), renames the new file over the
// destination, and enters it in the library rows; only when the rows are in is the old note let
// go. A cancel or a failure puts the old note back by one rename (its rows were not changed, or
// are refreshed from it again); without an old note the new file and its rows are removed.
//
// A process killed on the way leaves the destination whole (the old note or the new one) and
// perhaps the private files: recoverInterruptedImports removes those of a folder and brings the
// destination's rows in step with the note on disk.

#include <atomic>
#include <string>

namespace ControlCore {
class AddIgnoreWatcherListListener;
class updatePageProgressListener;
}  // namespace ControlCore

namespace DocumentImport {

class ImportTarget {
public:
    // Results of commit().
    enum CommitResult : int {
        kCommitted = 0,
        kCommitCancelled = 1,  // the running flag was cleared: the destination is as before
        kCommitFailed = 2,     // a rename or the rows failed: the destination is as before
    };

    ImportTarget() = default;
    // Removes the private files that are left (a target not committed changes nothing).
    ~ImportTarget();
    ImportTarget(const ImportTarget&) = delete;
    ImportTarget& operator=(const ImportTarget&) = delete;

    // Makes the private file beside the destination (mode 0600, empty); false when the folder
    // cannot take it. The watcher listener, when given, is told of every path written.
    bool create(const std::string& destination,
                ControlCore::AddIgnoreWatcherListListener* watcher = nullptr);

    const std::string& destination() const { return m_destination; }
    // The private file the new note is written to.
    const std::string& privatePath() const { return m_private; }

    // Puts the private file in place of the destination and enters it in the library rows
    // (refreshFileRecord with the running flag and the listener).
    CommitResult commit(const std::atomic<bool>* running,
                        ControlCore::updatePageProgressListener* listener);

private:
    void Ignore(const std::string& path) const;
    void RemovePrivateFiles();

    std::string m_destination;
    std::string m_private;
    std::string m_kept;  // the hard link of the note replaced, while it is kept
    ControlCore::AddIgnoreWatcherListListener* m_watcher = nullptr;
};

// Whether the name is one of the private files an import writes.
bool isImportPrivateFile(const std::string& name);

// Removes the private files an interrupted import left in the folder (not below it), and
// refreshes the rows of each destination they name. The number of files removed.
int recoverInterruptedImports(const std::string& folder);

}  // namespace DocumentImport
