#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, exactly as CI does (.ci/run calls this): the
# formatting check over every tracked C++ file, then the default build and its tests, then the
# asan build and its tests. Every test program also runs once as a whole with --gtest_shuffle
# (the LIB_tests_shuffled tests). Every step runs even after one fails; the script fails if any
# did. KAVEL_PRESET=default (or asan) builds and tests that one preset only, for a quicker look.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Runs the build and the tests of one preset.
run_preset() {
  KAVEL_PRESET=$1 "$root/scripts/setup.sh"
  ctest --preset "$1" -j "$(nproc)"
}

# The C++ sources and headers of the tree: the tracked ones, or (outside a git checkout) every
# one outside the build folders. Fuzz corpora are data.
cxx_files() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -- '*.cpp' '*.cc' '*.h' '*.hpp'
  else
    find . \( -path './build*' -o -path './.git' \) -prune -o -type f \
      \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||'
  fi | grep -v '/fuzz/corpus/'
}

# clang-format's check over every C++ file of the tree.
check_format() {
  local files
  mapfile -t files < <(cxx_files)
  echo "format: checking ${#files[@]} files"
  clang-format --dry-run -Werror "${files[@]}"
}

if [ -n "${KAVEL_PRESET:-}" ]; then
  run_preset "$KAVEL_PRESET"
  exit 0
fi

failed=()
step() {
  local name=$1
  shift
  local start=$SECONDS
  echo "=== $name"
  if "$@"; then
    echo "=== $name: passed ($((SECONDS - start)) s)"
  else
    echo "=== $name: FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
}
step format check_format
step default run_preset default
step asan run_preset asan
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all passed"
