#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz) and runs each for the
# given number of seconds (default 60), starting from its committed corpus
# under fuzz/corpus/<target>/; prints each target's executions, executions
# per second and coverage. fuzz/<target>.dict, when there is one, is the
# target's dictionary.
#   FUZZ_JOBS=N      runs N fuzzing processes per target (default 1)
#   FUZZ_TARGETS     the targets to run (default: all)
#   FUZZ_WORK=DIR    where the runs keep the inputs they find (default
#                    build-fuzz/corpus); the committed corpus is only read.
# A target that finds a crash stops and leaves the input in
# build-fuzz/artifacts/; the script then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-"request decoders cfg_grammar webd_bodies"}
work=${FUZZ_WORK:-build-fuzz/corpus}

scripts/deps.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DWLC_FUZZ=ON -DWLC_BUILD_TESTS=OFF -DWLC_BUILD_BENCH=OFF >/dev/null
ninja -C build-fuzz $(for t in $targets; do echo "fuzz_$t"; done)

mkdir -p build-fuzz/artifacts build-fuzz/logs
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
root=$(pwd)
failed=0
printf '%-12s %12s %10s %8s %8s\n' target executions exec/s cov ft
for t in $targets; do
  mkdir -p "$work/$t"
  logs=$root/build-fuzz/logs/$t
  rm -rf "$logs" && mkdir -p "$logs"
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 -print_final_stats=1
        -artifact_prefix="$root/build-fuzz/artifacts/$t-" "$(realpath "$work/$t")" "$root/fuzz/corpus/$t")
  [ -f "fuzz/$t.dict" ] && args=(-dict="$root/fuzz/$t.dict" "${args[@]}")
  if [ "$jobs" -gt 1 ]; then
    # The workers share the work corpus; each writes its own fuzz-N.log.
    (cd "$logs" && "$root/build-fuzz/bin/fuzz_$t" -jobs="$jobs" -workers="$jobs" "${args[@]}" >driver.log 2>&1) || failed=1
  else
    "$root/build-fuzz/bin/fuzz_$t" "${args[@]}" >"$logs/fuzz-0.log" 2>&1 || failed=1
  fi
  execs=$(cat "$logs"/fuzz-*.log | grep 'stat::number_of_executed_units' | awk '{s += $2} END {print s + 0}')
  rate=$(cat "$logs"/fuzz-*.log | grep 'stat::average_exec_per_sec' | awk '{s += $2} END {print s + 0}')
  cov=$(cat "$logs"/fuzz-*.log | grep -E '^#[0-9]+.*cov:' | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/' |
        sort -n | tail -1)
  printf '%-12s %12s %10s %8s %8s\n' "$t" "$execs" "$rate" ${cov:-0 0}
done
if [ "$failed" != 0 ]; then
  echo "a fuzz target failed: see build-fuzz/logs and build-fuzz/artifacts" >&2
  exit 1
fi
