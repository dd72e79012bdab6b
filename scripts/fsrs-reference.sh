#!/bin/sh
# Regenerates the reference schedules the memory model is checked against: installs the pinned
# ts-fsrs package into a throw-away folder, replays each history of the table below with its
# default parameters and writes what it computes after every review. Needs node and npm; the
# tests only read the JSON it writes, so they never need either.
set -eu
version=5.4.2
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/brindel-core/review/testdata/fsrs_reference.json}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm init -y >/dev/null
npm install --no-audit --no-fund --loglevel=error "ts-fsrs@$version" >/dev/null
cat >make.cjs <<'JS'
const { FSRSAlgorithm, generatorParameters, default_w } = require('ts-fsrs');
const version = process.argv[3];
// The published defaults: target retention 90 %, no fuzz, short-term memory on.
const algo = new FSRSAlgorithm(generatorParameters({ enable_fuzz: false }));
// Each history: [days since the previous review, grade (1 again, 2 hard, 3 good, 4 easy)].
// The first step's days are ignored: it creates the memory.
const histories = {
  'good-streak': [[0, 3], [1, 3], [3, 3], [8, 3], [21, 3], [55, 3], [140, 3]],
  'again-first': [[0, 1], [1, 3], [2, 3], [6, 3]],
  'hard-first': [[0, 2], [1, 2], [3, 3], [7, 2]],
  'easy-first': [[0, 4], [9, 4], [40, 3], [150, 4]],
  'lapse-after-streak': [[0, 3], [2, 3], [6, 3], [20, 1], [1, 3], [4, 3]],
  'repeated-lapses': [[0, 1], [1, 1], [1, 1], [2, 1], [3, 1], [5, 1], [8, 1]],
  'same-day-repeats': [[0, 3], [0, 3], [0, 1], [0, 3], [1, 3], [0, 4]],
  'overdue-review': [[0, 3], [40, 3], [200, 3], [400, 1]],
  'early-reviews': [[0, 3], [1, 3], [1, 3], [1, 3], [1, 3], [1, 3], [1, 3], [1, 3]],
  'mixed-grades': [[0, 3], [3, 2], [5, 4], [13, 1], [0, 3], [2, 3], [9, 2], [30, 4]],
  'long-easy-run': [[0, 4], [15, 4], [60, 4], [250, 4], [900, 4], [3000, 4], [9000, 4]],
  'pass-fail-pupil': [[0, 3], [40, 1], [1, 3], [3, 3], [10, 1], [1, 1], [2, 3], [7, 3]],
};
const cases = [];
for (const [name, steps] of Object.entries(histories)) {
  let state = null;
  const expected = [];
  for (const [days, grade] of steps) {
    const t = state === null ? 0 : days;
    state = algo.next_state(state, t, grade);
    expected.push({ stability: state.stability, difficulty: state.difficulty,
                    interval: algo.next_interval(state.stability, t) });
  }
  cases.push({ name, steps: steps.map(([days, grade]) => ({ days, grade })), expected });
}
process.stdout.write(JSON.stringify({ generator: `ts-fsrs ${version}`, w: default_w, cases }, null, 1) + '\n');
JS
node make.cjs -- "$version" >"$out"
echo "wrote $out"
