#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same suite in a build with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (SANITIZED=0 skips that second run).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${BUILD_DIR:-$root/build}

BUILD_DIR=$build "$root/scripts/setup.sh" tests
# Only a test on a real desktop is run again after a failure, and the run lists each one that needed it.
/usr/bin/python3 "$root/scripts/run-tests.py" "$build" "$@"

if [[ ${SANITIZED:-1} != 0 ]]; then
    BUILD_DIR=$build-sanitize CMAKE_EXTRA_ARGS="${CMAKE_EXTRA_ARGS:-} -DSANITIZE=ON" "$root/scripts/setup.sh" tests
    # The static checks and the package do not change with the sanitizers.
    /usr/bin/python3 "$root/scripts/run-tests.py" "$build-sanitize" --label-exclude once "$@"
fi
