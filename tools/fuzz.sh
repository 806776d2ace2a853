#!/usr/bin/env bash
# Runs every fuzz target of a KAVORI_FUZZ build for a fixed time each:
#   tools/fuzz.sh BUILD_DIR SECONDS [JOBS]
# kavori-fuzz-seeds writes the seed corpora into BUILD_DIR/fuzz-seeds; each
# target grows its own corpus in BUILD_DIR/fuzz-corpus/<target>, kept across
# runs, and logs to BUILD_DIR/fuzz-logs/<target>.log. JOBS targets (default:
# the number of cores) run at once. Prints the executions of every target and
# fails, with the end of its log, if any target found a fault.
set -euo pipefail
build=${1:?usage: tools/fuzz.sh BUILD_DIR SECONDS [JOBS]}
seconds=${2:?usage: tools/fuzz.sh BUILD_DIR SECONDS [JOBS]}
jobs=${3:-$(nproc)}
fuzz="$build/fuzz"

rm -rf "$build/fuzz-seeds"
"$fuzz/kavori-fuzz-seeds" "$build/fuzz-seeds"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-logs"

targets=$(cd "$fuzz" && ls fuzz_* | sed 's/^fuzz_//')
run() {
  local name=$1
  mkdir -p "$build/fuzz-corpus/$name"
  "$fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=120 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-logs/$name-" "$build/fuzz-corpus/$name" "$build/fuzz-seeds/$name" \
    >"$build/fuzz-logs/$name.log" 2>&1
}

pids=()
names=()
for name in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$name" &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$name.log")
    echo "fuzz_$name: ${executions:-?} executions in ${seconds} s"
  else
    failed=1
    echo "fuzz_$name: FAILED" >&2
    tail -n 40 "$build/fuzz-logs/$name.log" >&2
  fi
done
exit $failed
