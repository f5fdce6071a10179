#pragma once

#include "orvi/Fail.h"
#include "orvi/Log.h"

namespace Orvi {

// Every line of the engine carries this tag; its traces are written at verbosity 3 and above.
inline constexpr const char* kEngineLogTag = "[OrviSDK-engine] ";
inline constexpr int kEngineLogVerbosity = 3;

}  // namespace Orvi

#define ENGINE_LOG(...) ORVI_LOG(::Orvi::kEngineLogVerbosity, ::Orvi::kEngineLogTag, __VA_ARGS__)
