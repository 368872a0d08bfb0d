#!/usr/bin/env bash
# Runs each libFuzzer target of fuzz/ for a bounded time over a copy of its seed corpus, as many
# at a time as there are cores. The targets come from the sanitized build that the tests use
# (scripts/build-sanitized.sh: clang, AddressSanitizer and UndefinedBehaviorSanitizer), which is
# brought up to date first: after scripts/test.sh nothing is built again. A crash, leak, failed
# check, timeout or memory blow-up in any target fails the script; its log and the input that
# caused it stay in the work folder.
#
#   FUZZ_SECONDS   seconds per target (default: all targets take about four minutes on the
#                  cores, 27 s each for 69 targets on 8 cores, 6 s on 2; at most 30, at least 5)
#   FUZZ_TARGETS   names of the targets to run, separated by blanks (default: all)
#   FUZZ_PARALLEL  targets run at the same time (default: the number of cores)
#   FUZZ_ARGS      further libFuzzer options for every target, e.g. "-jobs=4 -workers=4"
#   BUILD_DIR      build folder (default build-test); runs go to BUILD_DIR/fuzz-runs/<name>
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

export BUILD_DIR=${BUILD_DIR:-build-test}
build=$BUILD_DIR
cores=$(nproc)
parallel=${FUZZ_PARALLEL:-$cores}

bash scripts/build-sanitized.sh

list="$build/fuzz/fuzzers.txt"
targets=$(grep -c . "$list" || true)
default_seconds=$((240 * parallel / (targets > 0 ? targets : 1)))
[ "$default_seconds" -ge 5 ] || default_seconds=5
[ "$default_seconds" -le 30 ] || default_seconds=30
seconds=${FUZZ_SECONDS:-$default_seconds}
runs="$(cd "$build" && pwd)/fuzz-runs"
mkdir -p "$runs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: a fresh copy of its corpus, then libFuzzer for the given time.
run_one() {
  local name=$1 executable=$2 corpus=$3 dictionary=$4
  local work="$runs/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -r "$corpus"/. "$work/corpus/"
  local options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$work/artifacts/")
  [ -n "$dictionary" ] && options+=(-dict="$dictionary")
  # shellcheck disable=SC2206
  options+=(${FUZZ_ARGS:-})
  # In the work folder, where libFuzzer also puts the logs of its jobs (-jobs=N).
  if (cd "$work" && "$executable" "${options[@]}" "$work/corpus" >"$work/log" 2>&1) &&
     [ -z "$(ls -A "$work/artifacts")" ]; then
    local executed
    executed=$( (cat "$work"/log "$work"/fuzz-*.log 2>/dev/null || true) |
               grep -o 'number_of_executed_units: [0-9]*' | awk '{ n += $2 } END { print n + 0 }' || true)
    echo "ok      $name: $executed runs"
    touch "$work/passed"
  else
    echo "FAILED  $name (log: $work/log)"
  fi
}

declare -a names=() executables=() corpora=() dictionaries=()
while IFS=$'\t' read -r name executable corpus dictionary; do
  [ -n "$name" ] || continue
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $name "* ]]; then
    continue
  fi
  names+=("$name"); executables+=("$executable"); corpora+=("$corpus"); dictionaries+=("$dictionary")
done <"$list"
if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzz targets to run (FUZZ_TARGETS='${FUZZ_TARGETS:-}')" >&2
  exit 1
fi

echo "Fuzzing ${#names[@]} targets for ${seconds} s each, ${parallel} at a time"
for i in "${!names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n || true
  done
  run_one "${names[$i]}" "${executables[$i]}" "${corpora[$i]}" "${dictionaries[$i]}" &
done
wait

failed=0
for name in "${names[@]}"; do
  if ! [ -e "$runs/$name/passed" ]; then
    failed=$((failed + 1))
    echo
    echo "---- $name: end of $runs/$name/log"
    tail -n 40 "$runs/$name/log"
    ls "$runs/$name/artifacts"
  fi
done
echo
echo "fuzz: $((${#names[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
