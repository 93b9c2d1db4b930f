#!/usr/bin/env bash
# The benchmark's one command: installs what it needs, builds the program, the references and the tools
# in build-bench/, and prints the report (bench/bench.py). Usage: bench/run.sh [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=$root/build-bench

"$root/scripts/install-packages.sh" "$root/scripts/debian-packages-build.txt" "$root/scripts/debian-packages.txt" \
    "$here/debian-packages.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target bench
exec /usr/bin/python3 -W ignore "$here/bench.py" "$build" "${1:-15}"
