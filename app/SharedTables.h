#pragma once

// The program's constant tables live with the common core so that every layer may read them.
#include "Core/Common/include/SharedTables/SharedTables.h"
