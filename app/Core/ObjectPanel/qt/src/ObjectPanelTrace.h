#pragma once

// The object panels' trace lines: "[CORE] " and the operation with its arguments, at verbosity 1.

#include "orvi/Log.h"

#define PANEL_TRACE(...) ORVI_LOG(1, "[CORE] ", __VA_ARGS__)
