#pragma once

// The trace lines of the object layer's Qt side: "[CORE] " and the operation's text, at
// verbosity 1.

#include "orvi/Log.h"

#define OBJECT_TRACE(...) ORVI_LOG(1, "[CORE] ", __VA_ARGS__)
