#pragma once

// The failure site of the library core: its failures go through ORVI_FAIL with this site, which
// writes "[CORE] " lines. The database layer writes its own one-line form
// ("[CORE] DbManager::<operation>() - FAIL <reason>") and then fails quietly.

#include "orvi/Fail.h"

inline constexpr Orvi::FailSite kCoreFail{"[CORE] ", 0};
