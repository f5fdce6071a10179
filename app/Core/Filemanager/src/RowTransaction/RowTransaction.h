#pragma once

// One change of the library's rows: all its statements in one database transaction, and the
// files that go with the rows. Files made for new rows (thumbnails) are removed again when the
// change does not commit; files of the rows it drops are removed only once it has committed,
// through StoredPathFiles and inside their root. A change begun while another runs on the same
// thread becomes part of it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SQLiteDBHelper/SQLiteDBHelper.h"

// Ends a change whose database step failed (the step has set the thread's last error).
struct RowFailure {};

class RowTransaction {
public:
    // Begins the transaction on the thread's connection; raises RowFailure when it cannot.
    explicit RowTransaction(const char* operation);
    ~RowTransaction();
    RowTransaction(const RowTransaction&) = delete;
    RowTransaction& operator=(const RowTransaction&) = delete;

    // A file made for the new rows, inside root: removed unless the change commits.
    void madeFile(const std::string& root, const std::string& path);
    // A file or (empty) folder of dropped rows, inside root: removed after the commit.
    void removeAfterCommit(const std::string& root, const std::string& path, bool folder = false);

    // Commits; false (the change rolled back, its new files removed) when that fails.
    bool commit();

private:
    struct FileEntry {
        std::string root;
        std::string path;
        bool folder = false;
    };
    void discardMadeFiles() noexcept;

    const char* m_operation;
    std::optional<DbTransaction> m_db;
    RowTransaction* m_outer = nullptr;
    std::vector<FileEntry> m_made;
    std::vector<FileEntry> m_toRemove;
    bool m_done = false;
};

namespace Rows {

// A database step that must succeed.
inline void require(bool ok) {
    if (!ok) throw RowFailure{};
}

// Clears the thread's last error, then raises RowFailure when the answer is the failure value
// and the step set an error.
void beginRead();
bool checkFound(bool answer);
int checkCount(int answer);

// A read that answers false both when nothing is found and when it fails: a failure ends the
// change, nothing found answers false.
template <class Read>
bool found(Read&& read) {
    beginRead();
    return checkFound(read());
}

// The same for counts that answer 0 on failure.
template <class Read>
int count(Read&& read) {
    beginRead();
    return checkCount(read());
}

// Runs body (given the change) in one change: its result when it commits, failure when a step,
// the commit or an allocation fails. Never raises.
template <class Result, class Body>
Result run(const char* operation, Result failure, Body&& body) noexcept;

}  // namespace Rows

#include "RowTransaction/RowTransactionRun.h"
