#!/usr/bin/env bash
# Sets up, builds and runs every test; then the same suite in a build with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (SANITIZED=0 skips that second run).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${BUILD_DIR:-$root/build}

BUILD_DIR=$build "$root/scripts/setup.sh" tests
# The real-X suite runs a score of desktops at once, each with its window manager and panel; on a starved
# machine a manager now and then drops an event. A test that fails is run once more, and its first failure
# stays in the log; one that fails twice fails the run.
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --repeat until-pass:2 "$@")

if [[ ${SANITIZED:-1} != 0 ]]; then
    BUILD_DIR=$build-sanitize CMAKE_EXTRA_ARGS="${CMAKE_EXTRA_ARGS:-} -DSANITIZE=ON" "$root/scripts/setup.sh" tests
    # The static checks and the package do not change with the sanitizers.
    (cd "$build-sanitize" && ctest --output-on-failure --parallel "$(nproc)" --repeat until-pass:2 --label-exclude once "$@")
fi
