#!/usr/bin/env bash
# Builds and runs the system: the simulated device and the web-server harness
# with the plug-in, answering JSON-RPC on a loopback port. It builds only what
# runs (the target "runnable"); scripts/test.sh builds everything.
#   PORT (default 8080), ROOT (default: a new temporary directory) and
#   SCENARIO (default: devsim/scenarios/demo.json, a demo controller) can be set;
#   BUILD_DIR (default: build) is the build directory, and BUILD=0 starts what
#   is already built there without installing or building anything.
# A taken port or a device that does not come up is said in one line on
# standard error, and the script ends with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
if [ "${BUILD:-1}" != "0" ]; then
  scripts/deps.sh
  BUILD_DIR=$build_dir TARGETS=runnable scripts/build.sh
fi
port=${PORT:-8080}
scenario=${SCENARIO:-devsim/scenarios/demo.json}
for program in "$build_dir/bin/wlc-devsim" "$build_dir/bin/wlc-webd" "$build_dir/lib/libhubrpc2.so"; do
  [ -e "$program" ] || { echo "run.sh: $program is not built (run without BUILD=0)" >&2; exit 1; }
done
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run.sh: port $port is taken: set PORT to a free port" >&2
  exit 1
fi
root=${ROOT:-$(mktemp -d -t wlc-device-XXXXXX)}
log="$root.devsim.log"
# The content-filter category and application name libraries.
export LD_LIBRARY_PATH="$PWD/$build_dir/name-libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
echo "device root: $root"
echo "scenario:    $scenario"

devsim=""
webd=""
stop() {
  # shellcheck disable=SC2086
  [ -z "$webd$devsim" ] || kill $webd $devsim 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$build_dir/bin/wlc-devsim" --root "$root" --scenario "$scenario" > "$log" 2>&1 &
devsim=$!
ready=0
for _ in $(seq 1 100); do
  if grep -q '^ready' "$log" 2>/dev/null; then ready=1; break; fi
  if ! kill -0 "$devsim" 2>/dev/null; then
    why=$(grep -m1 '^wlc-devsim:' "$log" || tail -n1 "$log")
    echo "run.sh: the device did not start: ${why:-no output} (log: $log)" >&2
    exit 1
  fi
  sleep 0.1
done
if [ $ready != 1 ]; then
  echo "run.sh: the device did not come up within 10 s (log: $log)" >&2
  exit 1
fi
cat "$log"

echo
echo "JSON-RPC: POST http://127.0.0.1:$port/rpc"
echo "log in:   curl -s -c cookies -X POST http://127.0.0.1:$port/login -d \"{\\\"username\\\":\\\"admin\\\",\\\"password\\\":\\\"\$(cat $root/etc/initial-admin-password)\\\"}\""
echo "example:  curl -s -b cookies -X POST http://127.0.0.1:$port/rpc -d '{\"method\":\"core.generate_name_with_prefix\",\"args\":{\"prefix\":\"ssid-\"}}'"
echo
"$build_dir/bin/wlc-webd" --root "$root" --plugin "$build_dir/lib/libhubrpc2.so" --listen "127.0.0.1:$port" &
webd=$!
status=0
wait "$webd" || status=$?
webd=""
exit $status
