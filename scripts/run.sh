#!/usr/bin/env bash
# Installs what is missing, builds the application and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target brindel-cli
exec build/dev/tools/brindel-cli check --content "${1:-tools/testdata/content}"
