#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it with this command's standard input:
# type "quit" (or press Ctrl-D, or send SIGTERM) to end it. CI runs it with </dev/null, so
# that it starts, logs its welcome and ends at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build}
# The program and its libraries only: the test command builds the tests and benchmarks.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALY_WERROR="${TESSALY_WERROR:-OFF}" \
      -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"
echo
echo "Starting ${build}/app/tessaly-remote (type \"quit\" to end it)."
exec "${build}/app/tessaly-remote"
