#pragma once

// The library's own public header: one plain exported function.
#define FIXTURE_EXPORT __attribute__((visibility("default")))

namespace Orvi {

FIXTURE_EXPORT int fixtureVersion();

}  // namespace Orvi
