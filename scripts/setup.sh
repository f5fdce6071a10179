#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, generates the locale the
# tests read numbers under, and configures the preset's build folder when it has none yet or the
# presets changed since. Says in one line each what it installs, generates or configures; apt's
# and CMake's own output goes to the log ($KAVEL_LOG, else <build folder>/setup.log). Safe to run
# again: a warm tree costs a fraction of a second. The callers build what they need:
# scripts/run.sh and scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

preset=${KAVEL_PRESET:-default}
dir=build
[ "$preset" = default ] || dir=build-$preset
mkdir -p "$dir"
log=${KAVEL_LOG:-$root/$dir/setup.log}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Prints the log's last lines and fails.
fail() {
  echo "setup: $1 failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}

# Runs apt-get as root. apt waits up to 10 minutes for the package lock that another apt or
# unattended-upgrades holds; the package lists' lock has no such wait, so that is retried here.
apt_get() {
  local waited=0
  while true; do
    if DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@" \
      >"$log.apt" 2>&1; then
      cat "$log.apt" >>"$log"
      rm -f "$log.apt"
      return 0
    fi
    cat "$log.apt" >>"$log"
    if grep -q 'Could not get lock' "$log.apt" && [ "$waited" -lt 600 ]; then
      [ "$waited" -gt 0 ] || echo "setup: waiting for another apt to finish"
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    rm -f "$log.apt"
    return 1
  done
}

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' scripts/packages.txt | grep -v '^$')
mapfile -t missing < <(dpkg-query -W -f='${Status} ${Package}\n' "${wanted[@]}" 2>/dev/null |
  awk '$3 == "installed" { print $4 }' | sort | comm -13 - <(printf '%s\n' "${wanted[@]}" | sort))
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${#missing[@]} Debian packages and what they need: ${missing[*]}"
  apt_get update -q || fail "apt-get update"
  apt_get install -y -q --no-install-recommends "${missing[@]}" || fail "apt-get install"
fi

# The test that reads numbers under a comma-decimal locale needs one; Debian generates only the
# locales enabled in /etc/locale.gen.
locale_name=de_DE.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the locale $locale_name"
  if ! grep -q "^$locale_name UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$locale_name UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >>"$log" 2>&1 || fail "locale-gen"
fi

# A build folder configured before the presets changed takes their new settings (the build's own
# re-runs of CMake keep the cached ones); the stamp is the time of the last configure by preset.
stamp=$dir/CMakeFiles/preset.stamp
if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$stamp" ] || [ CMakePresets.json -nt "$stamp" ]; then
  echo "setup: configuring $dir/ (preset $preset)"
  cmake --preset "$preset" >>"$log" 2>&1 || fail "cmake --preset $preset"
  touch "$stamp"
fi
# Editors and clang tools find the compile commands at the top of the tree.
[ "$preset" = default ] && ln -sfn build/compile_commands.json compile_commands.json
exit 0
