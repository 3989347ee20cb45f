#!/usr/bin/env bash
# Installs what is missing, builds the game program and the demo game, and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELM_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
if [ -d build-release/demo/game ]; then
  cd build-release/demo/game && exec ../../velm "$@"
else
  exec build-release/velm "$@"
fi
