#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (the benchmarks once,
# for their counts: bench_counts); runs each fuzz target briefly from its
# corpus; builds again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test there; then runs the tests labelled "threads" (every
# test that starts a thread or a process of its own) under ThreadSanitizer.
#   SANITIZERS=0 skips both sanitizer runs, FUZZ=0 the fuzz targets.
# The stages overlap so that the cores stay busy: while the tests of one tree
# run, the next tree builds (at a lower priority than the tests), and the
# fuzz targets build and run beside the sanitizer stages.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz=${FUZZ:-1}
sanitizers=${SANITIZERS:-1}
if [ "$fuzz" != "0" ]; then scripts/deps.sh fuzz; else scripts/deps.sh; fi
jobs=$(nproc)

configure() { cmake -S . -B "$1" -G Ninja "${@:2}" >/dev/null; }
configure build -DWLC_BUILD_BENCH=ON
if [ "$sanitizers" != "0" ]; then
  # Line tables (-g1) are all a sanitizer's report needs: both trees build
  # in a fifth to a quarter less time than with full debug information.
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DWLC_SANITIZE=address,undefined \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
  configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWLC_SANITIZE=thread \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
fi

# Each background stage's status is collected at the end: a failure stops
# nothing that runs beside it, and the script fails when any stage failed.
failed=()
pids=()
names=()
background() {
  local name=$1; shift
  "$@" &
  pids+=($!)
  names+=("$name")
}
wait_all() {
  local i
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${names[$i]}")
  done
  pids=()
  names=()
}

ninja -C build

# The fuzz targets keep building and their committed corpus keeps passing:
# each runs briefly from it, beside the rest.
if [ "$fuzz" != "0" ]; then
  fuzz_work=$(mktemp -d -t wlc-fuzz-XXXXXX)
  background fuzz env FUZZ_WORK="$fuzz_work" FUZZ_PARALLEL=1 NICE=10 scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
fi

if [ "$sanitizers" != "0" ]; then
  background asan-build nice -n 10 ninja -C build-asan
fi
(cd build && ctest --output-on-failure -j "$jobs") || failed+=(tests)
wait_all

if [ "$sanitizers" != "0" ] && [[ ! " ${failed[*]} " =~ " asan-build " ]]; then
  background tsan-build nice -n 10 ninja -C build-tsan
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs") || failed+=(asan-tests)
  wait_all

  # The tests labelled "threads" (tests/label_threaded.py) under
  # ThreadSanitizer. Reports of the child processes (wlc-devsim, wlc-webd)
  # land in the log directory, which must stay empty.
  if [[ ! " ${failed[*]} " =~ " tsan-build " ]]; then
    tsan_logs=$(mktemp -d -t wlc-tsan-XXXXXX)
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 log_path=$tsan_logs/tsan" \
       ctest --output-on-failure -j "$jobs" -L threads) || failed+=(tsan-tests)
    if [ -n "$(ls -A "$tsan_logs")" ]; then
      cat "$tsan_logs"/*
      echo "ThreadSanitizer reported races" >&2
      failed+=(tsan-races)
    fi
  fi
fi
wait_all
[ "$fuzz" != "0" ] && rm -rf "$fuzz_work"

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
