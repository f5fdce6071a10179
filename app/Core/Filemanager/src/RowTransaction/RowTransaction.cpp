#include "RowTransaction/RowTransaction.h"

#include "DbManager/DbAccess.h"
#include "DbManager/DbManager.h"
#include "StoredPathFiles/StoredPathFiles.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"

namespace {

constexpr Orvi::FailSite kFail{"[CORE] ", 0};

void ReportDbFailure(const char* operation, const SQLiteException& error) {
    ORVI_FAIL(kFail, error.orviCode(), "%s() - FAIL %s", operation, error.message().c_str());
}

// The outermost change running on this thread.
thread_local RowTransaction* t_current = nullptr;

}  // namespace

RowTransaction::RowTransaction(const char* operation) : operation_(operation) {
    try {
        db_.emplace(DbManager::openDatabase());
    } catch (const SQLiteException& error) {
        ReportDbFailure(operation_, error);
        throw RowFailure{};
    }
    outer_ = t_current;
    if (!outer_) t_current = this;
}

RowTransaction::~RowTransaction() {
    if (done_) return;
    Orvi::LastErrorKeeper keep;
    db_.reset();  // rolls back
    discardMadeFiles();
    if (t_current == this) t_current = nullptr;
}

void RowTransaction::discardMadeFiles() noexcept {
    for (const FileEntry& file : made_) StoredPathFiles::removeFile(file.root, file.path);
    made_.clear();
}

void RowTransaction::madeFile(const std::string& root, const std::string& path) {
    made_.push_back({root, path, false});
}

void RowTransaction::removeAfterCommit(const std::string& root, const std::string& path,
                                       bool folder) {
    if (outer_) {
        outer_->removeAfterCommit(root, path, folder);
        return;
    }
    toRemove_.push_back({root, path, folder});
}

bool RowTransaction::commit() {
    try {
        db_->commit();
    } catch (const SQLiteException& error) {
        ReportDbFailure(operation_, error);
        return false;  // the destructor rolls back and removes the new files
    }
    done_ = true;
    if (outer_) {
        // The outer change owns the new files from now on.
        for (FileEntry& file : made_) outer_->madeFile(file.root, file.path);
        made_.clear();
        return true;
    }
    t_current = nullptr;
    Orvi::LastErrorKeeper keep;
    for (const FileEntry& file : toRemove_) {
        if (file.folder)
            StoredPathFiles::removeEmptyFolder(file.root, file.path);
        else
            StoredPathFiles::removeFile(file.root, file.path);
    }
    toRemove_.clear();
    return true;
}

namespace Rows {

void beginRead() {
    Orvi::Error::SetError(0);
}

bool checkFound(bool answer) {
    if (!answer && Orvi::Error::GetError() != 0) throw RowFailure{};
    return answer;
}

int checkCount(int answer) {
    if (answer == 0 && Orvi::Error::GetError() != 0) throw RowFailure{};
    return answer;
}

}  // namespace Rows
