#pragma once

// Marks a class or function as part of a deliverable's exported interface. Everything else is
// hidden (the build compiles with hidden visibility by default).
#define ORVI_EXPORT __attribute__((visibility("default")))
