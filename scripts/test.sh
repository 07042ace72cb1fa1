#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests there.
#   SANITIZERS=0 skips the sanitizer run.
# Between the two it builds the fuzz targets and runs each briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

# The benchmarks are built (not run) so that they keep compiling.
BUILD_DIR=build scripts/build.sh -DWLC_BUILD_BENCH=ON
(cd build && ctest --output-on-failure -j "$jobs")

# The fuzz targets keep building and their committed corpus keeps passing:
# each runs briefly from it (clang is installed when missing). FUZZ=0 skips this.
if [ "${FUZZ:-1}" != "0" ]; then
  fuzz_work=$(mktemp -d -t wlc-fuzz-XXXXXX)
  FUZZ_WORK=$fuzz_work scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
  rm -rf "$fuzz_work"
fi

if [ "${SANITIZERS:-1}" != "0" ]; then
  BUILD_DIR=build-asan scripts/build.sh -DCMAKE_BUILD_TYPE=Debug -DWLC_SANITIZE=address,undefined
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs")

  # The parts that run threads of their own (background operations, copies,
  # the push channel, the simulated device's connections) under ThreadSanitizer.
  # Reports of the child processes (wlc-devsim, wlc-webd) land in the log
  # directory, which must stay empty.
  BUILD_DIR=build-tsan scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWLC_SANITIZE=thread
  tsan_logs=$(mktemp -d -t wlc-tsan-XXXXXX)
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 log_path=$tsan_logs/tsan" \
     ctest --output-on-failure -j "$jobs" \
       -R 'rexd|qiv_monitor|background|file_copy|techsupport|push|Dispatcher|hub_transport|devsim|sessions|lifecycle_device|dashboard')
  if [ -n "$(ls -A "$tsan_logs")" ]; then
    cat "$tsan_logs"/*
    echo "ThreadSanitizer reported races" >&2
    exit 1
  fi
fi
