#!/usr/bin/env bash
# Installs what is missing, builds the project and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build}
# The program and its libraries only: the test command builds the tests and benchmarks.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_WERROR="${TESSALY_WERROR:-OFF}" \
      -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"
echo
echo "Built the libraries in ${build}/ (quorixtext: ${build}/text/libquorixtext.so)."
echo "The Tessaly Remote program itself is not built yet: only its libraries exist so far."
