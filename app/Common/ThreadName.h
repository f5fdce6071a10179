#pragma once

// Names the calling thread for debuggers and tools (ps, gdb, tsan reports). Linux keeps 15 bytes
// of a thread's name: a longer name is cut there, at a whole UTF-8 character.

void SetDebuggerThreadName(const char* name);
