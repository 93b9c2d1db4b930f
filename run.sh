#!/usr/bin/env bash
# Installs what building and running need, builds the program (no tests) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/scripts/setup.sh" program
exec "${BUILD_DIR:-$root/build}/app/tabela-periodica"
