#!/usr/bin/env bash
# Builds the .deb with CPack and checks its contents and dependencies.
# Usage: check_deb.sh BUILD_DIR OUTPUT_DIR SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/installed_files.sh"
build=$1 out=$2 source_dir=$3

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
for package in libqt6widgets6 libqt6gui6 libqt6core6 libxcb1 libc6 fonts-dejavu-core qt6-translations-l10n; do
    grep -q "$package" <<<"$depends" || { echo "Depends lacks $package: $depends"; exit 1; }
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == qt6-wayland ]] || { echo "Recommends is not qt6-wayland: $recommends"; exit 1; }
# The changelog's latest entry is this version.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tabela-periodica/changelog.gz | gzip -dc |
    head -n 1 | grep -q "^tabela-periodica ($version) " || { echo "changelog.gz does not start with $version"; exit 1; }
# Every file carries the date of the commit built, unless one was given from outside.
if [[ -z ${SOURCE_DATE_EPOCH:-} && $(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) -ef $source_dir ]]; then
    commit=$(git -C "$source_dir" log -1 --format=%ct)
    tar_dates() { python3 -c 'import sys, tarfile
print(*sorted({m.mtime for m in tarfile.open(fileobj=sys.stdin.buffer, mode="r|")}))'; }
    dates="$(dpkg-deb --fsys-tarfile "$deb" | tar_dates) $(dpkg-deb --ctrl-tarfile "$deb" | tar_dates)"
    [[ $dates == "$commit $commit" ]] || { echo "file dates are not the commit's ($commit): $dates"; exit 1; }
fi
echo "$(basename "$deb"): contents complete; Depends: $depends; Recommends: $recommends"
