#!/usr/bin/env bash
# Sets up, builds, and starts the program. Until the program exists it says what was built.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
if [ -x "$root/build/bin/kavel" ]; then
  exec "$root/build/bin/kavel" "$@"
fi
echo "The program is not built yet. Built so far:"
find "$root/build/lib" "$root/build/bin" -maxdepth 1 -type f \( -name '*.so' -o -perm -u+x \) \
  2>/dev/null | sort | sed "s|$root/||"
