#pragma once

// Names the calling thread for debuggers and tools (at most 15 bytes are kept).
void SetDebuggerThreadName(const char* name);
