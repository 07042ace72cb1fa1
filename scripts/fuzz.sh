#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz) and runs each for the
# given number of seconds (default 60), starting from its committed corpus
# under fuzz/corpus/<target>/; prints each target's executions, executions
# per second and coverage. fuzz/<target>.dict, when there is one, is the
# target's dictionary.
#   FUZZ_JOBS=N      runs N fuzzing processes per target (default 1)
#   FUZZ_TARGETS     the targets to run (default: all)
#   FUZZ_BUILD=DIR   the build directory (default build-fuzz); one that is
#                    not configured yet is configured for the fuzz targets
#                    alone (-O2 -g), one that is must be a -DWLC_FUZZ=ON tree
#                    (scripts/test.sh passes its ASan + UBSan tree)
#   FUZZ_WORK=DIR    where the runs keep the inputs they find (default
#                    <build>/corpus); the committed corpus is only read.
#   FUZZ_PARALLEL=1  runs the targets at the same time instead of in turn
#   NICE=N           builds and runs at that niceness (default 0)
# Leaks are looked for (detect_leaks=1) unless ASAN_OPTIONS says otherwise.
# A target that finds a crash stops and leaves the input in
# <build>/artifacts/; the script then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-"request decoders cfg_grammar webd_bodies"}
build=${FUZZ_BUILD:-build-fuzz}
work=${FUZZ_WORK:-$build/corpus}

scripts/deps.sh fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DWLC_FUZZ=ON -DWLC_BUILD_TESTS=OFF -DWLC_BUILD_BENCH=OFF >/dev/null
elif ! grep -qx 'WLC_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$build is not a fuzz build (configure it with -DWLC_FUZZ=ON)" >&2
  exit 1
fi
nice=${NICE:-0}
nice -n "$nice" ninja -C "$build" $(for t in $targets; do echo "fuzz_$t"; done)

root=$(pwd)
build=$(realpath "$build")
mkdir -p "$build/artifacts" "$build/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
# Runs target $1; its status says whether it failed.
run_target() {
  local t=$1
  mkdir -p "$work/$t"
  local logs=$build/logs/$t
  rm -rf "$logs" && mkdir -p "$logs"
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 -print_final_stats=1
              -artifact_prefix="$build/artifacts/$t-" "$(realpath "$work/$t")" "$root/fuzz/corpus/$t")
  [ -f "fuzz/$t.dict" ] && args=(-dict="$root/fuzz/$t.dict" "${args[@]}")
  if [ "$jobs" -gt 1 ]; then
    # The workers share the work corpus; each writes its own fuzz-N.log.
    (cd "$logs" && nice -n "$nice" "$build/bin/fuzz_$t" -jobs="$jobs" -workers="$jobs" "${args[@]}" >driver.log 2>&1)
  else
    nice -n "$nice" "$build/bin/fuzz_$t" "${args[@]}" >"$logs/fuzz-0.log" 2>&1
  fi
}
if [ "${FUZZ_PARALLEL:-0}" = "1" ]; then
  pids=()
  for t in $targets; do run_target "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
else
  for t in $targets; do run_target "$t" || failed=1; done
fi
printf '%-12s %12s %10s %8s %8s\n' target executions exec/s cov ft
for t in $targets; do
  logs=$build/logs/$t
  execs=$(cat "$logs"/fuzz-*.log | grep 'stat::number_of_executed_units' | awk '{s += $2} END {print s + 0}')
  rate=$(cat "$logs"/fuzz-*.log | grep 'stat::average_exec_per_sec' | awk '{s += $2} END {print s + 0}')
  cov=$(cat "$logs"/fuzz-*.log | grep -E '^#[0-9]+.*cov:' | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/' |
        sort -n | tail -1)
  printf '%-12s %12s %10s %8s %8s\n' "$t" "$execs" "$rate" ${cov:-0 0}
done
if [ "$failed" != 0 ]; then
  echo "a fuzz target failed: see $build/logs and $build/artifacts" >&2
  exit 1
fi
