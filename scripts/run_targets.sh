#!/usr/bin/env bash
# Prints, one a line, the targets that scripts/run.sh builds in the build folder $1: the program
# bin/kavel when the build has it; otherwise the shipped libraries (lib/*.so) and the program's
# own static libraries (not their *_static twins for tests).
#
# The list is matched inside the shell, not through a pipe into `grep -q`: under pipefail a reader
# that stops at its first match fails the writer with SIGPIPE once the list outgrows the pipe's
# buffer (64 KiB), and the program was then taken as not built.
set -euo pipefail
build=${1:?usage: run_targets.sh <build folder>}

# The build's outputs (paths inside the build folder), from the build files.
listing=$(ninja -C "$build" -t targets all)
mapfile -t outputs < <(sed -n 's/^\([^:]*\): .*/\1/p' <<<"$listing")

for output in "${outputs[@]}"; do
  if [ "$output" = bin/kavel ]; then
    echo bin/kavel
    exit 0
  fi
done
libraries=()
for output in "${outputs[@]}"; do
  if [[ $output =~ ^lib/[^/]+\.so$ || ($output =~ ^(app|engine)/(.*/)?lib[^/]+\.a$ && ! $output =~ _static\.a$) ]]; then
    libraries+=("$output")
  fi
done
[ ${#libraries[@]} -gt 0 ] || { echo "run_targets: no program or library in $build" >&2; exit 1; }
printf '%s\n' "${libraries[@]}" | LC_ALL=C sort
