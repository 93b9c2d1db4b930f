#!/usr/bin/env bash
# Builds the package twice from the same sources and compares the two .deb files byte for byte. The two
# copies of the sources lie at different depths, one under a path with a space, with other file dates;
# one is built in its build/ and the other in a directory deeper down beside it.
# Usage: check_reproducible.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
jobs=$(( $(nproc) > 8 ? 4 : 2 ))

rm -rf "$work"
mkdir -p "$work"
copy_sources() {
    mkdir -p "$1"
    if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
            tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$1"
    else
        tar -C "$source_dir" --exclude='./build*' -cf - . | tar -xf - -C "$1"
    fi
}
a_src=$work/a/src a_build=$work/a/src/build
b_src="$work/b/with space/deeper/src" b_build="$work/b/with space/obj/amd64"
copy_sources "$a_src"
copy_sources "$b_src"
find "$b_src" -exec touch -h -d '2001-02-03 04:05:06' {} +

build() { # SOURCE BUILD OUTPUT
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$2" --parallel "$jobs" >/dev/null
    cpack -G DEB --config "$2/CPackConfig.cmake" -B "$3" >/dev/null
}
build "$a_src" "$a_build" "$work/a/deb" > "$work/a.log" 2>&1 &
a=$!
build "$b_src" "$b_build" "$work/b/deb" > "$work/b.log" 2>&1 || { cat "$work/b.log"; exit 1; }
wait "$a" || { cat "$work/a.log"; exit 1; }

deb_a=$(find "$work/a/deb" -maxdepth 1 -name '*.deb')
deb_b=$(find "$work/b/deb" -maxdepth 1 -name '*.deb')
if ! cmp "$deb_a" "$deb_b"; then
    # Say which part differs: the listings (names, modes, dates) or a file's contents.
    diff <(dpkg-deb -c "$deb_a") <(dpkg-deb -c "$deb_b") || true
    diff <(dpkg-deb -I "$deb_a") <(dpkg-deb -I "$deb_b") || true
    mkdir "$work/a/tree" "$work/b/tree"
    dpkg-deb -x "$deb_a" "$work/a/tree"
    dpkg-deb -x "$deb_b" "$work/b/tree"
    diff -r -q "$work/a/tree" "$work/b/tree" || true
    exit 1
fi
echo "$(basename "$deb_a"): the same bytes from both builds ($(stat -c %s "$deb_a") bytes)"
rm -rf "$work"
