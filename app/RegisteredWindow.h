#pragma once

// The window-message subscriptions live in Common/ so that the window folders below the frame can
// use them without an include cycle; this path stays for the frame's own code.
#include "Common/RegisteredWindow.h"
