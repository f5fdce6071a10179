#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (the default preset; KAVEL_PRESET=asan for the
# sanitizer build).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
preset=${KAVEL_PRESET:-default}
cd "$root"
ctest --preset "$preset" -j "$(nproc)"
