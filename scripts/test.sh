#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (the benchmarks once,
# for their counts: bench_counts); builds again with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, in build-asan, which builds the fuzz
# targets too) and runs every test there, and each fuzz target briefly from
# its corpus; then runs the tests labelled "threads" (every test that starts a
# thread or a process of its own) under ThreadSanitizer (build-tsan).
#   SANITIZERS=0 skips both sanitizer runs (the fuzz targets then build in
#   build-fuzz, as scripts/fuzz.sh does on its own), FUZZ=0 the fuzz targets.
# The test code builds at -O0 -g1 in every tree, the unit and end-to-end
# tests eight files to a unit; the code under test keeps its tree's build type.
# The stages overlap so that the cores stay busy: the ASan tree builds beside
# the plain one from the start, the TSan tree once the plain one is built,
# each at a lower priority than the one before; each tree's tests start as
# soon as it is built and run ahead of the builds.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz=${FUZZ:-1}
sanitizers=${SANITIZERS:-1}
if [ "$fuzz" != "0" ] || [ "$sanitizers" != "0" ]; then scripts/deps.sh fuzz; else scripts/deps.sh; fi
jobs=$(nproc)

# The test code: -O0 -g1 (the ASan tree's build type already is), the unit
# and end-to-end tests as unity builds.
test_flags=(-DWLC_TEST_FLAGS="-O0 -g1" -DWLC_TEST_UNITY=ON)
configure() { cmake -S . -B "$1" -G Ninja "${@:2}" >/dev/null; }
configure build -DWLC_BUILD_BENCH=ON "${test_flags[@]}"
if [ "$sanitizers" != "0" ]; then
  # Line tables (-g1) are all a sanitizer's report needs. The ASan + UBSan
  # tree is the fuzz targets' tree too: clang, the code under test also
  # instrumented for libFuzzer's coverage.
  configure build-asan -DWLC_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug -DWLC_TEST_UNITY=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
  configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWLC_SANITIZE=thread "${test_flags[@]}" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
fi

# Each stage's status is collected at the end: a failure stops nothing that
# runs beside it, and the script fails when any stage failed. A stage writes
# its name to the failure list when it fails.
failures=$(mktemp -t wlc-failed-XXXXXX)
pids=()
background() { "$@" & pids+=($!); }
fail() { echo "$1" >>"$failures"; }

fuzz_work=""
asan() {
  nice -n 5 ninja -C build-asan || { fail asan-build; return; }
  local fuzz_pid=""
  if [ "$fuzz" != "0" ]; then
    # Each fuzz target runs briefly from its committed corpus, beside the tests.
    env FUZZ_BUILD=build-asan FUZZ_WORK="$fuzz_work" FUZZ_PARALLEL=1 NICE=10 scripts/fuzz.sh "${FUZZ_SECONDS:-15}" &
    fuzz_pid=$!
  fi
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs") || fail asan-tests
  if [ -n "$fuzz_pid" ]; then wait "$fuzz_pid" || fail fuzz; fi
}

# The tests labelled "threads" (tests/label_threaded.py) under
# ThreadSanitizer. Reports of the child processes (wlc-devsim, wlc-webd)
# land in the log directory, which must stay empty.
tsan() {
  nice -n 10 ninja -C build-tsan || { fail tsan-build; return; }
  local tsan_logs
  tsan_logs=$(mktemp -d -t wlc-tsan-XXXXXX)
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 log_path=$tsan_logs/tsan" \
     ctest --output-on-failure -j "$jobs" -L threads) || fail tsan-tests
  if [ -n "$(ls -A "$tsan_logs")" ]; then
    cat "$tsan_logs"/*
    echo "ThreadSanitizer reported races" >&2
    fail tsan-races
  fi
  rm -rf "$tsan_logs"
}

fuzz_alone() {
  env FUZZ_WORK="$fuzz_work" FUZZ_PARALLEL=1 NICE=10 scripts/fuzz.sh "${FUZZ_SECONDS:-15}" || fail fuzz
}

if [ "$fuzz" != "0" ]; then fuzz_work=$(mktemp -d -t wlc-fuzz-XXXXXX); fi
if [ "$sanitizers" != "0" ]; then
  background asan
elif [ "$fuzz" != "0" ]; then
  background fuzz_alone
fi
ninja -C build || fail build
if [ "$sanitizers" != "0" ]; then
  background tsan
fi
if ! grep -qx build "$failures"; then
  (cd build && ctest --output-on-failure -j "$jobs") || fail tests
fi
for p in "${pids[@]}"; do wait "$p"; done
[ -n "$fuzz_work" ] && rm -rf "$fuzz_work"

if [ -s "$failures" ]; then
  echo "failed: $(tr '\n' ' ' <"$failures")" >&2
  rm -f "$failures"
  exit 1
fi
rm -f "$failures"
