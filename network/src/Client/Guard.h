#pragma once

#include <utility>

namespace cloud {

// Runs an export's body and turns any exception that escapes it (jsoncpp, bad_alloc) into the
// export's failure value, so nothing is thrown across the library's interface.
template <class Result, class Body>
Result guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

}  // namespace cloud
