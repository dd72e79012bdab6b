#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test, then
# the fuzz harnesses briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
# The fuzz harnesses (clang) replay their corpora, then fuzz a few seconds each.
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
