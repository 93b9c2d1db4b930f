#!/usr/bin/env bash
# Installs the build into a staging DESTDIR, checks every file is there, that the desktop entry, the
# metainfo and the icons go by one name, and that the validators have nothing at all to say.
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
# Qt is in the system's library directories: the installed program needs no run path of its own.
if readelf -d "$staging/usr/bin/tabela-periodica" | grep -E '\((RPATH|RUNPATH)\)'; then
    echo "/usr/bin/tabela-periodica carries a run path"
    exit 1
fi

desktop=$staging/usr/share/applications/$app_id.desktop
metainfo=$staging/usr/share/metainfo/$app_id.metainfo.xml
grep -qx "Icon=$app_id" "$desktop" || { echo "$desktop: Icon is not $app_id"; exit 1; }
grep -q "<id>$app_id</id>" "$metainfo" || { echo "$metainfo: id is not $app_id"; exit 1; }
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    { echo "$metainfo: launchable is not $app_id.desktop"; exit 1; }

# Hints and pedantic notes count: a clean entry draws none.
findings=$(desktop-file-validate "$desktop" 2>&1) || { echo "$findings"; exit 1; }
[[ -z $findings ]] || { echo "desktop-file-validate: $findings"; exit 1; }
findings=$(appstreamcli validate --pedantic --no-net --explain "$metainfo" 2>&1) || { echo "$findings"; exit 1; }
if grep -q -E '^[EWIP]:' <<<"$findings"; then
    echo "appstreamcli: $findings"
    exit 1
fi
man --warnings -l "$staging/usr/share/man/man1/tabela-periodica.1.gz" 2>&1 >/dev/null | grep . && exit 1
echo "installed tree complete and valid"
