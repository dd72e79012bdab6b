#!/usr/bin/env bash
# Runs the Windows start-up program under Wine, with Wine's own reg tool, and checks what it
# leaves in the registry and whom it relays links to. Usage: startup_under_wine.sh PROGRAM.exe MINGW_CXX
set -euo pipefail
program=$(realpath "$1")
mingw=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'for p in "$work"/prefix-*; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

mkdir -p "$work/sibling"
"$mingw" -O1 -static -o "$work/sibling/args_writer.exe" "$here/args_writer.cpp" -lshell32

# One prefix made once, copied afresh for every case: each case starts from a new registry.
WINEPREFIX="$work/prefix-template" wineboot -i >/dev/null 2>&1
WINEPREFIX="$work/prefix-template" wineserver -w
cp "$program" "$work/brindel.exe"
win_program=$(WINEPREFIX="$work/prefix-template" winepath -w "$work/brindel.exe")
win_sibling=$(WINEPREFIX="$work/prefix-template" winepath -w "$work/sibling/args_writer.exe")

failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }
fresh() {
  case=$1
  export WINEPREFIX="$work/prefix-$case"
  # Hard links keep the copy cheap (a prefix is hundreds of megabytes); the registry files,
  # the only ones the cases change, are real copies.
  cp -al "$work/prefix-template" "$WINEPREFIX"
  for reg in "$WINEPREFIX"/*.reg; do
    rm "$reg"
    cp "$work/prefix-template/$(basename "$reg")" "$reg"
  done
}
# The default or named value of a key as Wine's reg prints it, or "<absent>".
value() {
  local out
  if ! out=$(wine reg query "$1" "${@:2}" 2>/dev/null | tr -d '\r'); then echo "<absent>"; return; fi
  if ! echo "$out" | grep -q 'REG_SZ'; then echo "<unset>"; return; fi
  echo "$out" | grep 'REG_SZ' | head -1 | sed -E 's/^.*REG_SZ[[:space:]]*//; s/^\(value not set\)$/<unset>/'
}
run() {
  local t0=$(date +%s%N)
  wine "$work/brindel.exe" "$@" 2>/dev/null | tr -d '\r'
  echo "$case: program ended after $(( ($(date +%s%N) - t0) / 1000000 )) ms" >&2
  wineserver -w
}
expect() { [ "$2" == "$3" ] || fail "$1: expected [$3], got [$2]"; }

apps='HKCU\Software\Marvelin\apps'
scheme='HKCU\Software\Classes\marv'
command_key="$scheme\\shell\\open\\command"
our_command="\"$win_program\" \"%1\""

fresh first-start
out=$(run)
expect "output" "$out" "0"
expect "program record" "$(value "$apps\\brindel" /ve)" "$win_program"
expect "scheme description" "$(value "$scheme" /ve)" "URL:Marvelin"
expect "scheme marker" "$(value "$scheme" /v 'URL Protocol')" ""
expect "open command" "$(value "$command_key" /ve)" "$our_command"

fresh link-for-us
out=$(run "marv://BRINDEL/classe/cm1")
expect "output" "$out" "1"
expect "program record" "$(value "$apps\\brindel" /ve)" "$win_program"

fresh scheme-of-another
wine reg add "$command_key" /ve /d '"C:\Autre\autre.exe" "%1"' /f >/dev/null 2>&1
run >/dev/null
expect "open command kept" "$(value "$command_key" /ve)" '"C:\Autre\autre.exe" "%1"'
expect "description untouched" "$(value "$scheme" /ve)" "<unset>"
expect "program record" "$(value "$apps\\brindel" /ve)" "$win_program"

fresh scheme-already-ours
wine reg add "$scheme" /ve /d "old" /f >/dev/null 2>&1
wine reg add "$command_key" /ve /d "$our_command" /f >/dev/null 2>&1
run >/dev/null
expect "description rewritten" "$(value "$scheme" /ve)" "URL:Marvelin"

fresh relay-to-sibling
rm -f "$work/sibling/args.txt"
wine reg add "$apps\\autre" /ve /d "$win_sibling" /f >/dev/null 2>&1
out=$(run "marv://autre/lecon?x=1#y")
expect "relay shows nothing" "$out" ""
for _ in $(seq 1 100); do [ -s "$work/sibling/args.txt" ] && break; sleep 0.2; done
expect "sibling arguments" "$(cat "$work/sibling/args.txt" 2>/dev/null)" "marv://autre/lecon?x=1#y"
expect "no record of its own" "$(value "$apps\\brindel" /ve)" "<absent>"

fresh unknown-sibling
out=$(run "marv://inconnu/x")
expect "relay shows nothing" "$out" ""
expect "no record of its own" "$(value "$apps\\brindel" /ve)" "<absent>"
expect "no scheme written" "$(value "$scheme" /ve)" "<absent>"

echo; echo "wine start-up: $failures failed check(s)"
[ "$failures" -eq 0 ]
