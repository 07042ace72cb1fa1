#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   deps.sh fuzz   also clang with its libFuzzer and sanitizer runtimes
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libboost-dev libpcre3-dev libcpp-httplib-dev libssl-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev curl python3)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
