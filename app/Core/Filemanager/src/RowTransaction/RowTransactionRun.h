/*
 * Wraps a body in one RowTransaction and turns exceptions into the caller's failure value.
 */
#pragma once

// The body of Rows::run (included by RowTransaction.h).

#include <new>

#include "CoreFail/CoreFail.h"
#include "orvi/Error.h"
#include "orvi/Fail.h"

namespace Rows {

template <class Result, class Body>
Result run(const char* operation, Result failure, Body&& body) noexcept {
    try {
        RowTransaction change(operation);
        // Returning the failure value doesn't roll back: the change still commits. A body that
        // wants its steps undone must throw, as Rows::require() does.
        Result result = body(change);
        if (!change.commit()) return failure;
        return result;
    } catch (const RowFailure&) {
        return failure;
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(kCoreFail, E_OUT_OF_MEMORY, "%s() - out of memory", operation);
        return failure;
    } catch (...) {
        ORVI_FAIL(kCoreFail, E_UNKNOWN, "%s() - failed", operation);
        return failure;
    }
}

}  // namespace Rows
