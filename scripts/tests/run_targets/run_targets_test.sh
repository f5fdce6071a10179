#!/usr/bin/env bash
# Tests scripts/run_targets.sh ($1) against a stand-in ninja that lists made-up build outputs:
# the program is found in a list larger than a pipe's buffer, the libraries are listed when there
# is no program, and an empty build is an error.
set -euo pipefail
script=${1:?usage: run_targets_test.sh <run_targets.sh>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
# The stand-in prints "<output>: <rule>" for each line of $work/outputs, as `ninja -t targets all`.
cat >"$work/bin/ninja" <<'NINJA'
#!/usr/bin/env bash
sed 's/$/: CUSTOM_COMMAND/' "$FAKE_OUTPUTS"
NINJA
chmod +x "$work/bin/ninja"
export PATH="$work/bin:$PATH" FAKE_OUTPUTS="$work/outputs"
failures=0
check() {  # check <what> <expected output> <expected status>
  local got status=0
  got=$("$script" "$work/build" 2>/dev/null) || status=$?
  if [ "$got" != "$2" ] || [ "$status" -ne "$3" ]; then
    echo "FAIL: $1: status $status (wanted $3), output:"
    printf '%s\n' "$got" | head -n 5
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

# About 140 KB of outputs, the program among the first of them, as in a full build of the tree.
{
  for i in $(seq 500); do echo "engine/tests/CMakeFiles/engine_tests.dir/src/Case$i.cpp.o"; done
  echo bin/kavel
  for i in $(seq 2500); do echo "document/CMakeFiles/orvi_document.dir/src/Unit$i.cpp.o"; done
  echo lib/liborvi_base.so
} >"$work/outputs"
check "the program in a long list" "bin/kavel" 0

# No program yet: the shipped libraries and the program's static libraries, sorted.
{
  for i in $(seq 2500); do echo "document/CMakeFiles/orvi_document.dir/src/Unit$i.cpp.o"; done
  printf '%s\n' lib/liborvi_base.so app/Core/Common/libkavel_common.a \
    app/Core/Common/libkavel_common_static.a engine/libs/screencodec/liborvi_screencodec.a \
    lib/plugins/libNotShipped.so bin/kavel_tests base/libbase_helper.a lib/libOrviengine.so
} >"$work/outputs"
check "the libraries when there is no program" "$(printf '%s\n' \
  app/Core/Common/libkavel_common.a engine/libs/screencodec/liborvi_screencodec.a \
  lib/libOrviengine.so lib/liborvi_base.so)" 0

# Nothing to build is an error, not an empty build.
printf '%s\n' bin/kavel_tests "document/CMakeFiles/x.cpp.o" >"$work/outputs"
check "a build with nothing to run" "" 1

[ "$failures" -eq 0 ]
