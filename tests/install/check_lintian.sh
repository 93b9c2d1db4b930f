#!/usr/bin/env bash
# Debian's lintian on the package cpack made: any tag it shows by default (error or warning) fails.
# The informational and pedantic tags are printed too, for the record.
# Usage: check_lintian.sh PACKAGE_DIR
set -euo pipefail
deb=$(find "$1" -maxdepth 1 -name '*.deb' | head -n 1)
[[ -n $deb ]] || { echo "no .deb in $1"; exit 1; }
# lintian warns when it runs as root; that is no finding about the package.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "lintian: no error or warning on $(basename "$deb")"
echo "informational and pedantic tags:"
lintian --pedantic --display-info --display-experimental "$deb" 2> >(grep -v 'running with root privileges' >&2) || true
