#pragma once

// The note core's trace lines: "[CORE] " and the operation's text, at verbosity 1.

#include "orvi/Log.h"

namespace ControlCore {
inline constexpr const char* kCoreTag = "[CORE] ";
}  // namespace ControlCore

#define CORE_TRACE(...) ORVI_LOG(1, ::ControlCore::kCoreTag, __VA_ARGS__)

#include "orvi/Fail.h"

namespace ControlCore {
// The failure site of the note core.
inline constexpr Orvi::FailSite kNoteFail{kCoreTag, 1};
}  // namespace ControlCore
