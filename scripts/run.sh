#!/usr/bin/env bash
# Builds and runs the system: the simulated device and the web-server harness
# with the plug-in, answering JSON-RPC on a loopback port.
#   PORT (default 8080), ROOT (default: a new temporary directory) and
#   SCENARIO (default: devsim/scenarios/demo.json, a demo controller) can be set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
port=${PORT:-8080}
root=${ROOT:-$(mktemp -d -t wlc-device-XXXXXX)}
scenario=${SCENARIO:-devsim/scenarios/demo.json}
# The content-filter category and application name libraries.
export LD_LIBRARY_PATH="$PWD/build/name-libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
echo "device root: $root"
echo "scenario:    $scenario"

build/bin/wlc-devsim --root "$root" --scenario "$scenario" > "$root.devsim.log" 2>&1 &
devsim=$!
trap 'kill $devsim 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q '^ready' "$root.devsim.log" 2>/dev/null && break
  kill -0 $devsim 2>/dev/null || { cat "$root.devsim.log"; exit 1; }
  sleep 0.1
done
cat "$root.devsim.log"

echo
echo "JSON-RPC: POST http://127.0.0.1:$port/rpc"
echo "log in:   curl -s -c cookies -X POST http://127.0.0.1:$port/login -d \"{\\\"username\\\":\\\"admin\\\",\\\"password\\\":\\\"\$(cat $root/etc/initial-admin-password)\\\"}\""
echo "example:  curl -s -b cookies -X POST http://127.0.0.1:$port/rpc -d '{\"method\":\"core.generate_name_with_prefix\",\"args\":{\"prefix\":\"ssid-\"}}'"
echo
build/bin/wlc-webd --root "$root" --plugin build/lib/libhubrpc2.so --listen "127.0.0.1:$port"
