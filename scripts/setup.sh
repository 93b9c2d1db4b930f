#!/usr/bin/env bash
# Installs the missing Debian packages of debian-packages.txt, configures and builds.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build}

"$here/install-packages.sh" "$here/debian-packages.txt"
# shellcheck disable=SC2086 # CMAKE_EXTRA_ARGS is a list of words
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$(nproc)"
