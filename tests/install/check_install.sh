#!/usr/bin/env bash
# Installs the build into a staging DESTDIR, checks every file is there and validates the desktop files.
# Usage: check_install.sh BUILD_DIR STAGING_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/installed_files.sh"
build=$1 staging=$2

rm -rf "$staging"
DESTDIR="$staging" cmake --install "$build" --prefix /usr >/dev/null
for file in "${installed_files[@]}"; do
    [[ -f $staging/usr/$file ]] || { echo "missing: /usr/$file"; exit 1; }
done
[[ -x $staging/usr/bin/tabela-periodica ]] || { echo "not executable: /usr/bin/tabela-periodica"; exit 1; }
file "$staging/usr/share/icons/hicolor/32x32/apps/$app_id.png" | grep -q "32 x 32"

desktop-file-validate "$staging/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --explain "$staging/usr/share/metainfo/$app_id.metainfo.xml"
echo "installed tree complete and valid"
