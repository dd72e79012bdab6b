#!/usr/bin/env bash
# Installs what is missing, builds the release and packs it as a Debian package in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
(cd build/release && cpack -G DEB)
ls build/release/marvelin-brindel_*.deb
