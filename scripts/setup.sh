#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, then configures and
# builds the default preset incrementally. Safe to run again: nothing unchanged is rebuilt.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

mapfile -t wanted < <(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$')
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

preset=${KAVEL_PRESET:-default}
dir=build
[ "$preset" = default ] || dir=build-$preset
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake --preset "$preset"
fi
jobs=$(nproc)
cmake --build --preset "$preset" -j "$jobs"
# Editors and clang tools find the compile commands at the top of the tree.
[ "$preset" = default ] && ln -sfn build/compile_commands.json compile_commands.json
exit 0
