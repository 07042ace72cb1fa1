#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests there.
#   SANITIZERS=0 skips the sanitizer run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

BUILD_DIR=build scripts/build.sh
(cd build && ctest --output-on-failure -j "$jobs")

if [ "${SANITIZERS:-1}" != "0" ]; then
  BUILD_DIR=build-asan scripts/build.sh -DCMAKE_BUILD_TYPE=Debug -DWLC_SANITIZE=address,undefined
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs")
fi
