#!/usr/bin/env bash
# The test command, exactly what CI runs (.ci/run calls this). In order: set-up (scripts/setup.sh:
# the packages, the locale, the build folder), the formatting check over every tracked C++ file,
# then for each preset: the build of what the tests run, the tests on a private D-Bus session
# with an unlocked Secret Service for the keychain tests, and the skip check: a test may skip
# only for a reason scripts/allowed_skips.txt names. The default preset runs every test program
# whole with --gtest_shuffle, and the tests of the programs scripts/alone_tests.txt names also
# each on its own (KAVEL_ALONE=all: every program's, a longer run that finds a test that passes
# only after others of its program). The sanitizer presets
# run every test program whole and shuffled (and every test that is not a GoogleTest test), so
# that every test still runs under the sanitizer without a sanitized start of its own: a start
# costs about a tenth of a processor second there, over three thousand tests half the step. The
# asan preset is AddressSanitizer with UBSan (a program it stops names the test that was
# running, kavel_test_support); the tsan preset (ThreadSanitizer) builds only the test programs
# whose tests carry the CTest label `threads` and runs those. Every step runs even after one
# fails (a preset whose build failed runs no tests).
#
# It prints one line a step and, for a failure, what failed with its output; the whole output
# goes to the log build/test.log. The last line counts the tests (inside a whole-program run,
# each test it ran) and the other steps: "N passed, N failed"; the script
# fails when anything failed.
# KAVEL_PRESET=default (or asan, tsan) builds and tests that one preset only, for a quicker look;
# KAVEL_JOBS sets the parallel jobs of the build (default: every processor), KAVEL_TEST_JOBS those
# of the tests (default: twice KAVEL_JOBS, the tsan preset's KAVEL_JOBS); KAVEL_ALONE=all is above.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Inside the private session bus (see run_tests): an unlocked Secret Service for the keychain
# tests, with its keyring in a scratch folder, then the command.
if [ "${1:-}" = --with-keyring ]; then
  shift
  keyring=$(mktemp -d)
  mkdir -m 700 "$keyring/data" "$keyring/run"
  printf 'kavel-test' | HOME=$keyring XDG_DATA_HOME=$keyring/data XDG_RUNTIME_DIR=$keyring/run \
    gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  # The daemon's starter returns before the daemon holds its bus name. A keychain call in that
  # gap has the bus start a second daemon in its place, one with a locked keyring of its own, and
  # the keychain tests then skip: wait (up to 30 s) for the name.
  for _ in $(seq 300); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true' && break
    sleep 0.1
  done
  status=0
  "$@" || status=$?
  rm -rf "$keyring"
  exit "$status"
fi

jobs=${KAVEL_JOBS:-$(nproc)}
# The tests wait on files being written, child processes and timers more than they compute: twice
# as many at a time as there are processors keep the processors busy (the tsan preset's: see
# run_tests).
test_jobs=${KAVEL_TEST_JOBS:-$((2 * jobs))}
presets=(default asan tsan)
[ -z "${KAVEL_PRESET:-}" ] || presets=("$KAVEL_PRESET")
first_dir=build
[ "${presets[0]}" = default ] || first_dir=build-${presets[0]}
mkdir -p "$first_dir"
log=$root/$first_dir/test.log
: >"$log"
export KAVEL_LOG=$log

passed=0
failed=0
failed_steps=()

# Copies a command's output into the log; on a terminal it shows the build's [n/m] and ctest's
# n/m on one line that the step's result line replaces.
progress() {
  local label=$1 line
  if [ -t 1 ]; then
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test ]]; then
        printf '\r\033[K%s: %s/%s' "$label" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
      fi
    done
    printf '\r\033[K'
  else
    cat >>"$log"
  fi
}

# Runs a command with its output in the log; its exit status.
logged() {
  local label=$1
  shift
  echo "=== $label: $*" >>"$log"
  set +e
  "$@" 2>&1 | progress "$label"
  local status=${PIPESTATUS[0]}
  set -e
  return "$status"
}

# Records a step that is not a test.
step_result() {
  local name=$1 status=$2 detail=$3 start=$4
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "$name: passed, $detail ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    failed_steps+=("$name")
    echo "$name: FAILED, $detail ($((SECONDS - start)) s)"
  fi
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

check_format() {
  local start=$SECONDS files status=0
  mapfile -t files < <(cxx_files)
  local out=$root/$first_dir/format.out
  echo "=== format: clang-format --dry-run -Werror (${#files[@]} files)" >>"$log"
  # Two at a time: one clang-format over every file would leave the other processors idle.
  printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 100 clang-format --dry-run -Werror \
    >"$out" 2>&1 || status=$?
  cat "$out" >>"$log"
  if [ "$status" -ne 0 ]; then
    echo "format: these files need clang-format -i:"
    grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$out" | cut -d: -f1 | sort -u | sed 's/^/    /' | head -n 40
  fi
  rm -f "$out"
  step_result format "$status" "${#files[@]} files" "$start"
}

# The CTest label a preset's tests are chosen by (its test preset filters on it), or nothing
# for every test.
preset_label() {
  [ "$1" != tsan ] || echo threads
}

# Builds what the preset's tests run.
build_preset() {
  local preset=$1 dir=$2 start=$SECONDS status=0 targets=()
  if ! KAVEL_PRESET=$preset "$root/scripts/setup.sh"; then
    step_result "$preset build" 1 "set-up failed" "$start"
    return 1
  fi
  mapfile -t targets < <(python3 "$root/scripts/test_report.py" targets "$dir" \
    $(preset_label "$preset"))
  if [ ${#targets[@]} -eq 0 ]; then
    step_result "$preset build" 1 "no test targets found in $dir" "$start"
    return 1
  fi
  logged "$preset build" cmake --build "$dir" -j "$jobs" --target "${targets[@]}" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$preset build: what failed (the whole output is in $log):"
    sed -n '/^=== '"$preset"' build:/,$p' "$log" | grep -A 25 '^FAILED:' | head -n 80 |
      sed 's/^/    /'
  fi
  step_result "$preset build" "$status" "${#targets[@]} targets" "$start"
  return "$status"
}

# Runs the preset's tests, then reports failures and skips that are not allowed. The results keep
# each test's whole output (ctest keeps 1 kB of a passed test's by default): the skips inside a
# whole-program run are read from it, and a failure's end is what the summary shows.
output_size=$((64 * 1024 * 1024))
run_tests() {
  local preset=$1 dir=$2 start=$SECONDS status=0 junit=$root/$2/junit.xml summary counts
  local chosen=() mode=() run_jobs=$test_jobs
  # Under ThreadSanitizer the threads tests run several times slower and wait on one another
  # with time-outs: one a processor.
  [ "$preset" != tsan ] || run_jobs=$jobs
  rm -f "$junit"
  mode=(whole)
  if [ "$preset" != default ]; then
    chosen=(-R "$(python3 "$root/scripts/test_report.py" whole "$dir")") || chosen=(-R '^$')
  elif [ "${KAVEL_ALONE:-}" != all ]; then
    local plan=$root/$dir/test_plan.txt
    if python3 "$root/scripts/test_report.py" plan "$dir" "$root/scripts/alone_tests.txt" \
      "$plan" >>"$log" 2>&1; then
      chosen=(-I "$plan")
    else
      chosen=(-R '^$')
    fi
  fi
  # The tests' scratch folders (TMPDIR) lie in memory when the memory file system has room: the
  # tests make, sync and remove thousands of small libraries and notes, and on a disk most of
  # their time went to the file system (the file operations' program: 145 s and 69 CPU-s on
  # disk, 31 s and 31 CPU-s in memory). A failed run's folder stays for its leftovers.
  local scratch='' room
  room=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }') || room=0
  if [ -w /dev/shm ] && [ "${room:-0}" -ge $((4 * 1024 * 1024)) ]; then
    # Open to every user with the sticky bit, as /tmp is: tests that drop to an unprivileged
    # user reach their folders below it.
    scratch=$(mktemp -d /dev/shm/kavel-tests-XXXXXX) && chmod 1777 "$scratch" || scratch=''
  fi
  logged "$preset tests" env ${scratch:+TMPDIR="$scratch"} \
    dbus-run-session -- bash "$root/scripts/test.sh" --with-keyring \
    ctest --preset "$preset" -j "$run_jobs" --output-junit "$junit" "${chosen[@]}" \
    --test-output-size-passed "$output_size" --test-output-size-failed "$output_size" ||
    status=$?
  if [ -n "$scratch" ]; then
    if [ "$status" -eq 0 ]; then
      rm -rf "$scratch"
    else
      echo "$preset tests: the tests' scratch folder is kept: $scratch"
    fi
  fi
  if [ ! -f "$junit" ]; then
    failed=$((failed + 1))
    failed_steps+=("$preset tests")
    echo "$preset tests: FAILED, ctest wrote no results (exit $status; see $log)"
    return
  fi
  summary=$(python3 "$root/scripts/test_report.py" results "$junit" \
    "$root/scripts/allowed_skips.txt" "$log" "${mode[@]}") || true
  counts=$(tail -n 1 <<<"$summary")
  sed '$d' <<<"$summary"
  # "P passed F failed S skipped D disallowed"
  local p=0 f=0 s=0 d=0
  if [[ $counts =~ ^([0-9]+)\ passed\ ([0-9]+)\ failed\ ([0-9]+)\ skipped\ ([0-9]+)\ disallowed$ ]]; then
    p=${BASH_REMATCH[1]} f=${BASH_REMATCH[2]} s=${BASH_REMATCH[3]} d=${BASH_REMATCH[4]}
  else
    echo "$preset tests: the results could not be read: $counts"
    status=1
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  # ctest failed without a failed test (no tests found, the session bus did not start...).
  [ "$status" -eq 0 ] || [ "$f" -ne 0 ] || failed=$((failed + 1))
  local line="$p passed, $f failed, $s skipped"
  [ "$d" -eq 0 ] || line="$line ($d skipped without an allowed reason)"
  if [ "$f" -eq 0 ] && [ "$status" -eq 0 ]; then
    echo "$preset tests: $line ($((SECONDS - start)) s)"
  else
    failed_steps+=("$preset tests")
    echo "$preset tests: FAILED, $line ($((SECONDS - start)) s)"
  fi
  if [ "$d" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + d))
    failed_steps+=("$preset skips")
  fi
}

echo "test: the whole output goes to $first_dir/test.log"
start=$SECONDS
status=0
"$root/scripts/setup.sh" || status=$?
step_result set-up "$status" "packages, locale and build folder" "$start"
[ -n "${KAVEL_PRESET:-}" ] || check_format
for preset in "${presets[@]}"; do
  dir=build
  [ "$preset" = default ] || dir=build-$preset
  if build_preset "$preset" "$dir"; then
    run_tests "$preset" "$dir"
  fi
done

echo "whole output: $first_dir/test.log"
[ ${#failed_steps[@]} -eq 0 ] || echo "failed: ${failed_steps[*]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
