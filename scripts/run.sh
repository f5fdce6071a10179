#!/usr/bin/env bash
# Sets up, builds, and starts the program. Until the program exists it says what was built.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
if [ -x "$root/build/bin/kavel" ]; then
  exec "$root/build/bin/kavel" "$@"
fi
echo
echo "The program 'kavel' is not built yet. Libraries built so far (in build/lib):"
for lib in "$root"/build/lib/*.so; do
  [ -e "$lib" ] && echo "  $(basename "$lib")"
done
echo "Run 'bash scripts/test.sh' to run the test suite."
