#!/usr/bin/env bash
# Installs the missing Debian packages, configures and builds.
# Usage: setup.sh program   the program alone, with the packages of debian-packages-build.txt (run.sh)
#        setup.sh tests     the program and its tests, with debian-packages.txt as well (test.sh, .ci/run)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build}

case ${1:-} in
    program) lists=("$here/debian-packages-build.txt") testing=OFF ;;
    tests) lists=("$here/debian-packages-build.txt" "$here/debian-packages.txt") testing=ON
           [[ ${DESKTOPS:-} != all ]] || lists+=("$here/debian-packages-all-desktops.txt") ;;
    *) echo "usage: $0 program|tests" >&2; exit 2 ;;
esac
"$here/install-packages.sh" "${lists[@]}"
# One configure and build at a time in a build directory: a second run waits for the first.
mkdir -p "$build"
exec {lock}>"$build/.setup.lock"
if ! flock -n "$lock"; then
    echo "Waiting for the other build in $build to finish"
    flock "$lock"
fi
# shellcheck disable=SC2086 # CMAKE_EXTRA_ARGS is a list of words
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DBUILD_TESTING="$testing" \
      ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$(nproc)"
