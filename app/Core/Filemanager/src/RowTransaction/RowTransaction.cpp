/*
 * Ties a database transaction to the thumbnail and folder clean-up that must follow its outcome.
 * The constructor opens the transaction and joins the change already running on the thread, if
 * there is one. A nested commit hands its new files to that outer change, and the outermost commit
 * carries out the postponed removals. A change destroyed without a commit rolls back and deletes
 * the files it still holds.
 */
#include "RowTransaction/RowTransaction.h"

#include "CoreFail/CoreFail.h"
#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"

namespace {

constexpr Orvi::FailSite kFail = kCoreFail;

void ReportDbFailure(const char* operation, const SQLiteException& error) {
    ORVI_FAIL(kFail, error.orviCode(), "%s() - FAIL %s", operation, error.message().c_str());
}

// The outermost change running on this thread.
thread_local RowTransaction* t_current = nullptr;

}  // namespace

RowTransaction::RowTransaction(const char* operation) : m_operation(operation) {
    try {
        m_db.emplace(DbManager::openDatabase());
    } catch (const SQLiteException& error) {
        ReportDbFailure(m_operation, error);
        throw RowFailure{};
    }
    // Nested changes leave t_current alone, so m_outer is the outermost change on the thread, at
    // whatever depth this one begins.
    m_outer = t_current;
    if (!m_outer) t_current = this;
}

RowTransaction::~RowTransaction() {
    if (m_done) return;
    // The caller still has to read the error that ended the change, so the clean-up must not
    // replace it.
    Orvi::LastErrorKeeper keep;
    m_db.reset();  // rolls back
    discardMadeFiles();
    if (t_current == this) t_current = nullptr;
}

void RowTransaction::discardMadeFiles() noexcept {
    for (const FileEntry& file : m_made) StoredPathFiles::removeFile(file.root, file.path);
    m_made.clear();
}

void RowTransaction::madeFile(const std::string& root, const std::string& path) {
    m_made.push_back({root, path, false});
}

void RowTransaction::removeAfterCommit(const std::string& root, const std::string& path,
                                       bool folder) {
    if (m_outer) {
        m_outer->removeAfterCommit(root, path, folder);
        return;
    }
    m_toRemove.push_back({root, path, folder});
}

bool RowTransaction::commit() {
    try {
        m_db->commit();
    } catch (const SQLiteException& error) {
        ReportDbFailure(m_operation, error);
        return false;  // the destructor rolls back and removes the new files
    }
    m_done = true;
    if (m_outer) {
        // The outer change owns the new files from now on.
        for (FileEntry& file : m_made) m_outer->madeFile(file.root, file.path);
        m_made.clear();
        return true;
    }
    t_current = nullptr;
    // A file that can't be removed doesn't turn a committed change into a failure.
    Orvi::LastErrorKeeper keep;
    for (const FileEntry& file : m_toRemove) {
        if (file.folder)
            StoredPathFiles::removeEmptyFolder(file.root, file.path);
        else
            StoredPathFiles::removeFile(file.root, file.path);
    }
    m_toRemove.clear();
    return true;
}

namespace Rows {

void beginRead() {
    Orvi::Error::SetError(0);
}

// Relies on beginRead() having cleared the error before the read; a stale one would turn "nothing
// found" into a failure.
bool checkFound(bool answer) {
    if (!answer && Orvi::Error::GetError() != 0) throw RowFailure{};
    return answer;
}

int checkCount(int answer) {
    if (answer == 0 && Orvi::Error::GetError() != 0) throw RowFailure{};
    return answer;
}

}  // namespace Rows
