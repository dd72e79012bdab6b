#!/usr/bin/env bash
# Cold start to first painted screen and peak memory: the application against a bare
# WebKitGTK window loading a static page, measured the same way, one run each, under Xvfb.
# Usage: scripts/measure-startup.sh [build dir] [program]
#   build dir: default build/dev (both programs are built there unless NO_BUILD is set)
#   program:   the application to measure, default the one in the build dir (give an installed
#              /usr/bin/brindel to measure the installed program against the same baseline)
# Fails when a program quits or times out without reporting its first painted screen.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
app=${2:-$build/brindel-web/desktop/brindel}
[ -n "${NO_BUILD:-}" ] || cmake --build "$build" --target brindel webkit-baseline >/dev/null
home=$(mktemp -d)
# Xvfb picks a free display and writes its number to the descriptor.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$home"' EXIT
read -r -t 30 -u "$displayfd" number || { echo "Xvfb did not start" >&2; exit 1; }
display=":$number"

# The household carries on without a child, so the program opens on the hall it measures.
mkdir -p "$home/data/marvelin-brindel/etat"
printf '{"eleves":[],"sansEnfant":true}' >"$home/data/marvelin-brindel/etat/brindel.eleves-locaux.v1.json"

run() {  # prints "<ms> <peak KiB>"
  local start out painted peak
  start=$(date +%s%6N)
  # No session bus here: skip the accessibility bridge, whose time-out would dominate.
  out=$(DISPLAY=$display NO_AT_BRIDGE=1 BRINDEL_STARTUP_PROBE=1 HOME=$home XDG_CONFIG_HOME=$home/config \
        XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache BRINDEL_LOG=warn timeout 60 "$@") || true
  painted=$(sed -n 's/^first-paint-unix-us //p' <<<"$out" | head -1)
  peak=$(sed -n 's/^peak-kib //p' <<<"$out" | head -1)
  if [ -z "$painted" ] || [ -z "$peak" ]; then
    echo "$1 reported no painted screen" >&2
    return 1
  fi
  echo "$(( (painted - start) / 1000 )) $peak"
}

base=$(run "$build/brindel-web/desktop/webkit-baseline")
measured=$(run "$app")
read -r base_ms base_kib <<<"$base"
read -r app_ms app_kib <<<"$measured"
echo "baseline  first paint ${base_ms} ms  peak ${base_kib} KiB"
echo "brindel   first paint ${app_ms} ms  peak ${app_kib} KiB"
awk -v a="$app_ms" -v b="$base_ms" -v am="$app_kib" -v bm="$base_kib" \
  'BEGIN { printf "ratio     time %.2fx  memory %.2fx  (goal: within 1.3x)\n", a / b, am / bm }'
