#!/usr/bin/env bash
# Cold start to first painted screen and peak memory: the application against a bare
# WebKitGTK window loading a static page, measured the same way under Xvfb, three runs each,
# with compositing (the default) and without (WEBKIT_DISABLE_COMPOSITING_MODE=1). The program's
# runs also time one screen change (click on a class card to the painted class screen) against
# assigning that screen's final HTML to the page in one go. Last, the bare window shows the hall
# as the program painted it, as plain HTML with its pictures and fonts: what the hall itself
# costs, apart from anything the program adds. With PARTS=1 it also shows that hall without its
# SVG pictures, without its web faces and without its style sheet: what each part of its look costs.
# Usage: scripts/measure-startup.sh [build dir] [program]
#   build dir: default build/dev (both programs are built there unless NO_BUILD is set)
#   program:   the application to measure, default the one in the build dir (give an installed
#              /usr/bin/brindel to measure the installed program against the same baseline)
#   RUNS=n     runs per program and mode (default 3)
#   PARTS=1    also times the plain hall without each part of its look (see above)
#   TRACE=1    also prints each mode's last run of both programs as a timeline: the native steps,
#              the page's navigation and paint entries, the fonts and each process's CPU time
# The CPU time of the processes up to the first paint is printed too: on a busy machine it
# varies less than the wall clock.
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

# The hall as the program shows it, served to the bare window with its fonts and pictures.
hall=$home/hall
mkdir -p "$hall/polices" "$hall/api"
ln -s "$PWD/content/api/contenu" "$hall/api/contenu"
cp brindel-web/assets/node_modules/@fontsource*/*/files/*-latin-*.woff2 "$hall/polices/" 2>/dev/null || true
cp "$build/brindel-web/generated/pibou.png" "$hall/" 2>/dev/null || true
save_page=
cards='#app a[href^="/classe/"]'  # the hall's class cards: its first screen with content
parts=${PARTS:+pictures faces styles}

# The saved hall without one part of its look, in a folder of its own with the same files.
strip_part() {  # <part>
  local folder=$home/hall-$1
  [ -s "$hall/index.html" ] && [ ! -e "$folder" ] || return 0
  mkdir -p "$folder"
  ln -s "$hall/polices" "$hall/api" "$folder/"
  [ ! -e "$hall/pibou.png" ] || ln -s "$hall/pibou.png" "$folder/"
  case $1 in
    pictures) perl -0pe 's/<img\b[^>]*\bsrc="[^"]*\.svg"[^>]*>//g' ;;
    faces) perl -0pe 's/\@font-face\{[^}]*\}//g; s/<link rel="preload"[^>]*>//g' ;;
    styles) perl -0pe 's/<style>.*?<\/style>//gs; s/<link rel="preload"[^>]*>//g' ;;
  esac <"$hall/index.html" >"$folder/index.html"
  if cmp -s "$hall/index.html" "$folder/index.html"; then
    echo "the saved hall has no $1 to take out" >&2
    return 1
  fi
}

# The household carries on without a child, so the program opens on the hall it measures.
mkdir -p "$home/data/marvelin-brindel/etat"
printf '{"eleves":[],"sansEnfant":true}' >"$home/data/marvelin-brindel/etat/brindel.eleves-locaux.v1.json"

timeline() {  # the traced lines of one run, in ms since its start
  awk -v s="$1" '
    /^trace page origin/ { o = $4 }
    /^trace native/ { printf "%7.0f  native %s\n", ($4 - s) / 1000, $3 }
    /^first-paint-unix-us/ { printf "%7.0f  first painted screen\n", ($2 - s) / 1000 }
    /^trace page (nav|paint|measure)/ { printf "%7.0f  page %s %s\n", (o - s) / 1000 + $NF, $3, $4 }
    /^trace page font/ { fonts = fonts " " $4 "/" $5 "/" $6 }
    /^trace cpu/ { cpu = cpu sprintf("  %s %d ms cpu, peak %d KiB\n", $3, $4, $5) }
    END { printf "fonts:%s\n%s", fonts, cpu }' | sort -n -s
}

run() {  # prints "<ms> <peak KiB> <cpu ms> [<change ms> <insert ms>]"
  local start out painted peak cpu change insert
  start=$(date +%s%6N)
  # No session bus here: skip the accessibility bridge, whose time-out would dominate.
  out=$(DISPLAY=$display NO_AT_BRIDGE=1 BRINDEL_STARTUP_PROBE=1 BRINDEL_PROBE_TRACE=1 \
        BRINDEL_PROBE_SCREEN_CHANGE=1 BRINDEL_PROBE_SAVE_PAGE=$save_page HOME=$home \
        XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache BRINDEL_LOG=warn \
        timeout 60 "$@") || true
  painted=$(sed -n 's/^first-paint-unix-us //p' <<<"$out" | head -1)
  peak=$(sed -n 's/^peak-kib //p' <<<"$out" | head -1)
  cpu=$(awk '/^trace cpu/ { t += $4 } END { print t + 0 }' <<<"$out")
  change=$(sed -n 's/^screen-change-ms //p' <<<"$out" | head -1)
  insert=$(sed -n 's/^screen-insert-ms //p' <<<"$out" | head -1)
  if [ -z "$painted" ] || [ -z "$peak" ]; then
    echo "$1 reported no painted screen" >&2
    return 1
  fi
  # Timelines are kept for the two programs only, not for the plain halls the bare window shows.
  [ -z "${TRACE:-}" ] || [ $# -gt 1 ] || timeline "$start" <<<"$out" >"$home/timeline.$(basename "$1")"
  echo "$(( (painted - start) / 1000 )) $peak $cpu $change $insert"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

runs=${RUNS:-3}
for mode in default no-compositing; do
  if [ "$mode" = no-compositing ]; then export WEBKIT_DISABLE_COMPOSITING_MODE=1; else unset WEBKIT_DISABLE_COMPOSITING_MODE; fi
  : >"$home/base" ; : >"$home/app" ; : >"$home/hall-runs"
  for part in $parts; do : >"$home/hall-runs-$part"; done
  for ((i = 1; i <= runs; i++)); do
    run "$build/brindel-web/desktop/webkit-baseline" >>"$home/base"
    save_page=$hall/index.html
    run "$app" >>"$home/app"
    save_page=
    run "$build/brindel-web/desktop/webkit-baseline" "$hall" "$cards" >>"$home/hall-runs"
    for part in $parts; do
      strip_part "$part"
      run "$build/brindel-web/desktop/webkit-baseline" "$home/hall-$part" "$cards" >>"$home/hall-runs-$part"
    done
  done
  base_ms=$(cut -d' ' -f1 "$home/base" | median); base_kib=$(cut -d' ' -f2 "$home/base" | median)
  app_ms=$(cut -d' ' -f1 "$home/app" | median); app_kib=$(cut -d' ' -f2 "$home/app" | median)
  echo "== $mode, $runs runs, medians"
  echo "baseline  first paint ${base_ms} ms  peak ${base_kib} KiB   (runs: $(cut -d' ' -f1 "$home/base" | xargs))"
  echo "brindel   first paint ${app_ms} ms  peak ${app_kib} KiB   (runs: $(cut -d' ' -f1 "$home/app" | xargs))"
  awk -v a="$app_ms" -v b="$base_ms" -v am="$app_kib" -v bm="$base_kib" \
    'BEGIN { printf "ratio     time %.2fx (goal <= 1.0x)  memory %.2fx (goal <= 1.1x)\n", a / b, am / bm }'
  base_cpu=$(cut -d' ' -f3 "$home/base" | median); app_cpu=$(cut -d' ' -f3 "$home/app" | median)
  awk -v a="$app_cpu" -v b="$base_cpu" 'BEGIN { printf "cpu       all processes to the first paint: %d ms against %d ms, %.2fx\n", a, b, a / b }'
  if awk '$4 == "" { missing = 1 } END { exit !missing }' "$home/app"; then
    echo "screen change not measured"
  else
    change=$(cut -d' ' -f4 "$home/app" | median); insert=$(cut -d' ' -f5 "$home/app" | median)
    awk -v c="$change" -v i="$insert" \
      'BEGIN { printf "screen    change %.1f ms  one assignment %.1f ms  ratio %.2fx (goal <= 1.5x)\n", c, i, c / i }'
  fi
  hall_ms=$(cut -d' ' -f1 "$home/hall-runs" | median)
  awk -v h="$hall_ms" -v a="$app_ms" -v b="$base_ms" \
    'BEGIN { printf "hall      the same hall as plain HTML in the bare window: %d ms, %.2fx (the program: %.2fx)\n", h, h / b, a / b }'
  for part in $parts; do
    part_ms=$(cut -d' ' -f1 "$home/hall-runs-$part" | median)
    case $part in pictures) label="SVG pictures" ;; faces) label="web faces" ;; styles) label="style sheet" ;; esac
    awk -v p="$part_ms" -v h="$hall_ms" -v b="$base_ms" -v part="$label" \
      'BEGIN { printf "          without its %s: %d ms, %.2fx (%+d ms)\n", part, p, p / b, p - h }'
  done
  if [ -n "${TRACE:-}" ]; then
    echo "-- timeline of the last run, baseline"; cat "$home/timeline.webkit-baseline"
    echo "-- timeline of the last run, $(basename "$app")"; cat "$home/timeline.$(basename "$app")"
  fi
done
