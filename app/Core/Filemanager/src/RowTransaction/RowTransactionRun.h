#pragma once

// The body of Rows::run (included by RowTransaction.h).

#include <new>

#include "orvi/Error.h"
#include "orvi/Fail.h"

namespace Rows {

namespace detail {
constexpr Orvi::FailSite kRunFail{"[CORE] ", 0};
}

template <class Result, class Body>
Result run(const char* operation, Result failure, Body&& body) noexcept {
    try {
        RowTransaction change(operation);
        Result result = body(change);
        if (!change.commit()) return failure;
        return result;
    } catch (const RowFailure&) {
        return failure;
    } catch (const std::bad_alloc&) {
        ORVI_FAIL(detail::kRunFail, E_OUT_OF_MEMORY, "%s() - out of memory", operation);
        return failure;
    } catch (...) {
        ORVI_FAIL(detail::kRunFail, E_UNKNOWN, "%s() - failed", operation);
        return failure;
    }
}

}  // namespace Rows
