#include "RowScope/RowScope.h"

#include "RowTransaction/RowTransaction.h"

struct RowScope::Body {
    RowTransaction& change;
};

bool RowScope::run(const char* operation, const std::function<bool(RowScope&)>& body) {
    return Rows::run(operation, false, [&](RowTransaction& change) {
        Body inner{change};
        RowScope scope(inner);
        if (!body(scope) || scope.m_failed) {
            // A body that fails without a database error (a refused step of its own) still
            // leaves an error for the caller.
            if (Orvi::Error::GetError() == 0) Orvi::Error::SetError(Orvi::Error::E_UNKNOWN);
            throw RowFailure{};
        }
        return true;
    });
}

void RowScope::madeFile(const std::string& root, const std::string& path) {
    m_body.change.madeFile(root, path);
}

void RowScope::removeAfterCommit(const std::string& root, const std::string& path) {
    m_body.change.removeAfterCommit(root, path);
}
