#!/usr/bin/env bash
# Installs what is missing, builds the application and opens its window.
# BRINDEL_BASE_URL may name a service; by default the bundled content pack is used.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target brindel
exec build/dev/brindel-web/desktop/brindel "$@"
