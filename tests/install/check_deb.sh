#!/usr/bin/env bash
# Builds the .deb with CPack and checks its contents and dependencies.
# Usage: check_deb.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/installed_files.sh"
build=$1 out=$2

rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(find "$out" -maxdepth 1 -name '*.deb' | head -n 1)
[[ -n $deb ]] || { echo "cpack made no .deb"; exit 1; }
contents=$(dpkg-deb -c "$deb")
for file in "${installed_files[@]}"; do
    grep -q " \./usr/$file\$" <<<"$contents" || { echo "not in $deb: /usr/$file"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libxcb1 libc6 qt6-wayland; do
    grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == *qt6-translations-l10n* ]] || { echo "Recommends lacks qt6-translations-l10n: $recommends"; exit 1; }
# The changelog's latest entry is this version.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tabela-periodica/changelog.gz | gzip -dc |
    head -n 1 | grep -q "^tabela-periodica ($version) " || { echo "changelog.gz does not start with $version"; exit 1; }
echo "$(basename "$deb"): contents complete; Depends: $depends; Recommends: $recommends"
