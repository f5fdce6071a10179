#pragma once

// One change of the library's rows for other modules: the DbManager operations a body calls on
// this thread run in one database transaction with the files that go with the rows. The body
// answers true to commit; false, a failed read or a failed commit rolls every row back and
// removes the files made for it. Files of dropped rows are removed only after the commit, inside
// their root folder only (StoredPathFiles). A change run inside another on the same thread
// becomes part of it: the outer one decides. Nothing is raised.

#include <functional>
#include <memory>
#include <string>

#include "orvi/Error.h"

class RowScope {
public:
    // Runs the body in one change; true when it answered true and the change committed. On
    // failure the thread's last error is set and one line is logged with the operation's name.
    static bool run(const char* operation, const std::function<bool(RowScope&)>& body);

    // A file made for the new rows, inside root: removed unless the change commits.
    void madeFile(const std::string& root, const std::string& path);
    // A file of dropped rows, inside root: removed once the change has committed.
    void removeAfterCommit(const std::string& root, const std::string& path);

    // A read whose false means both "nothing found" and "failed": a failure (the read set the
    // thread's last error) fails the change, nothing found answers false.
    template <class Read>
    bool found(Read&& read) {
        Orvi::Error::SetError(0);
        const bool answer = read();
        if (!answer && Orvi::Error::GetError() != 0) m_failed = true;
        return answer;
    }
    // The same for counts that answer 0, or -1, on failure.
    template <class Read>
    int count(Read&& read) {
        Orvi::Error::SetError(0);
        const int answer = read();
        if (answer < 0 || (answer == 0 && Orvi::Error::GetError() != 0)) m_failed = true;
        return answer < 0 ? 0 : answer;
    }
    // Whether a read has failed the change (the body may stop early).
    bool failed() const { return m_failed; }

    RowScope(const RowScope&) = delete;
    RowScope& operator=(const RowScope&) = delete;

private:
    struct Body;
    explicit RowScope(Body& body) : m_body(body) {}
    Body& m_body;
    bool m_failed = false;
};
