#!/usr/bin/env bash
# Sets up (scripts/setup.sh), builds what it runs and runs it: the program build/bin/kavel once it
# exists. Until then it builds the shipped libraries (build/lib/*.so) and the program's own static
# libraries, and lists them. Tests, fuzz targets and benchmarks are not built here. KAVEL_JOBS
# sets the parallel build jobs (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"

# What to build: the program once the build has it, else the libraries built so far.
target_list=$("$root/scripts/run_targets.sh" build)
mapfile -t targets <<<"$target_list"
log=build/run-build.log
if ! cmake --build build -j "${KAVEL_JOBS:-$(nproc)}" --target "${targets[@]}" >"$log" 2>&1; then
  grep -A 20 '^FAILED:' "$log" | head -n 60 >&2 || tail -n 30 "$log" >&2
  echo "run: the build failed; its whole output is in $log" >&2
  exit 1
fi

if [ -x build/bin/kavel ]; then
  exec build/bin/kavel "$@"
fi
echo "The program 'kavel' is not built yet. Built so far:"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  case $name in
    *.so) echo "  ${name%.so}  (build/$target)" ;;
    *) name=${name#lib}; echo "  ${name%.a}  (build/$target, static)" ;;
  esac
done
echo "Run 'bash scripts/test.sh' to run the test suite."
