#!/usr/bin/env bash
# Lists every function of the library (src/, with the functions defined in its
# headers) that is longer than 80 lines, with clang-tidy's
# readability-function-size check over a build's compile database, and fails
# when there is one.
#   function-size.sh [BUILD_DIR]   (default: build; configured with
#                                   -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
#   JOBS (default: 6) clang-tidy processes run side by side.
# Exit status: 0 none over, 1 some over (printed), 2 the check could not run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
jobs=${JOBS:-6}
limit=80
if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "no $build_dir/compile_commands.json: configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
  exit 2
fi
command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed" >&2; exit 2; }

out=$(mktemp)
db=$(mktemp -d)
trap 'rm -rf "$out" "$db"' EXIT
# The build's precompiled headers are GCC's, which clang cannot read: the
# check runs on a copy of the compile database without them.
python3 - "$build_dir/compile_commands.json" "$db/compile_commands.json" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
for e in entries:
    e["command"] = re.sub(r" -include \S*cmake_pch\.hxx| -Winvalid-pch", "", e["command"])
json.dump(entries, open(sys.argv[2], "w"))
PY
# The compile database is GCC's: clang's own warnings (GCC-only warning
# options in pragmas, under -Werror) are silenced so that only the check
# speaks; a file clang cannot compile fails the run.
if ! find src -name '*.cpp' -print0 | sort -z |
     xargs -0 -P "$jobs" -n 4 clang-tidy -p "$db" --quiet \
       --checks='-*,readability-function-size' \
       --config="{CheckOptions: [{key: readability-function-size.LineThreshold, value: $limit}]}" \
       --header-filter="^$PWD/src/" --extra-arg=-Wno-everything >"$out" 2>/dev/null; then
  grep -E 'error:' "$out" >&2 || true
  echo "clang-tidy failed on a file of src/" >&2
  exit 2
fi

# A warning names the function; the note after it gives its length. A
# function of a header is reported once, whichever files include it.
over=$(awk -v root="$PWD/" '
  / warning: function .* \[readability-function-size\]/ {
    where = $1; sub(/:[0-9]+:$/, "", where); sub(root, "", where)
    name = $0; sub(/^[^\x27]*\x27/, "", name); sub(/\x27.*$/, "", name)
  }
  / note: [0-9]+ lines including/ && name != "" {
    n = $0; sub(/.* note: /, "", n); sub(/ .*/, "", n)
    print where ": " name " (" n " lines)"
    name = ""
  }' "$out" | sort -u)
if [ -n "$over" ]; then
  echo "functions over $limit lines:"
  echo "$over"
  exit 1
fi
echo "no function of src/ is over $limit lines"
