#pragma once

// The failure site of the library core: its failures go through ORVI_FAIL with this site, which
// writes "[CORE] " lines. The database layer's failures are its one line
// ("[CORE] DbManager::<operation>() - FAIL <reason>", ORVI_FAIL_MESSAGE) without the
// "@ Native Error" line.

#include "orvi/Fail.h"

inline constexpr Orvi::FailSite kCoreFail{"[CORE] ", 0};
