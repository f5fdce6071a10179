#pragma once

#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace Orvi {

// The plug-in manager, pen manager and pen lines ("[OrviSdkMFC] ", verbosity above 1) and the
// facade and entry-point lines ("[OrviSDK-PW] ", verbosity above 3).
inline constexpr const char* kMfcTag = "[OrviSdkMFC] ";
inline constexpr int kMfcVerbosity = 2;
inline constexpr const char* kPwTag = "[OrviSDK-PW] ";
inline constexpr int kPwVerbosity = 4;

inline constexpr FailSite kFrameworkFail{kMfcTag, kMfcVerbosity};

}  // namespace Orvi

#define PLUGINFW_LOG(...) ORVI_LOG(::Orvi::kMfcVerbosity, ::Orvi::kMfcTag, __VA_ARGS__)
#define PLUGINFW_PW_LOG(...) ORVI_LOG(::Orvi::kPwVerbosity, ::Orvi::kPwTag, __VA_ARGS__)
