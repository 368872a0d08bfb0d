#!/usr/bin/env bash
# The one sanitized build that the tests and the fuzz targets share: everything (libraries,
# programs, tests, benchmarks and the libFuzzer targets) by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the libraries with libFuzzer's coverage feedback. -O1 keeps the
# assertions on (no NDEBUG) and runs the tests and fuzz targets quicker than -O0; the benchmarks,
# which are built here to be kept compiling but are never run with the sanitizers, take -O0, in
# half the time, and so do the test programs' own sources, whose cases spend their time mostly in
# the libraries. -g1 keeps the file and line of every frame in a report.
#
#   BUILD_DIR   build folder (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DTESSALY_SANITIZE=ON -DTESSALY_BUILD_FUZZERS=ON -DTESSALY_WERROR="${TESSALY_WERROR:-OFF}" \
      -DTESSALY_BENCH_CODE_OPTIONS=-O0 -DTESSALY_TEST_CODE_OPTIONS=-O0
cmake --build "$build" -j "$(nproc)"
