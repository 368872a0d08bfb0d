#!/usr/bin/env bash
# Installs what is missing, builds the project and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_WERROR="${TESSALY_WERROR:-OFF}"
cmake --build "$build" -j "$(nproc)"
echo
echo "Built the quorixtext library (${build}/text/libquorixtext.so) and its tests."
echo "The Tessaly Remote program itself is not built yet: only the libraries and their tests exist so far."
