#!/usr/bin/env bash
# The layers' include rules, the house format (.clang-format) on every C++ file, then clang-tidy (the checks
# in .clang-tidy), clazy and cppcheck on our own sources; any finding fails, and so does a tool that is
# missing or ends abnormally.
# Usage: check.sh SOURCE_DIR BUILD_DIR (the build must have compile_commands.json)
set -euo pipefail
source_dir=$1 build=$2
cd "$source_dir"

for tool in clang-tidy cppcheck clang-format clazy-standalone; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/debian-packages.txt)" >&2; exit 1; }
done

# windowsystem/ is the program's only X11 code; the catalogue is plain C++.
status=0
if grep -n -E '^\s*#\s*include\s*[<"](xcb/|X11/)' catalogue/* startup/* windowpolicy/* forms/* ui/* app/*.cpp; then
    echo "only windowsystem/ includes xcb or Xlib" >&2
    status=1
fi
if grep -n -E '^\s*#\s*include\s*<Q' catalogue/*; then
    echo "catalogue/ includes no Qt" >&2
    status=1
fi
[[ $status == 0 ]] || exit 1

# Every C++ file of ours, the tests' and the benchmark's included, as .clang-format writes it.
mapfile -t all_cpp < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | grep -v '^./build')
if ! clang-format --dry-run --Werror "${all_cpp[@]}" 2>"$build/clang-format.log"; then
    head -40 "$build/clang-format.log"
    echo "not in the house format: clang-format -i the files above" >&2
    exit 1
fi

# The sources this build compiles (windowsystem/ has a file for builds without X11 that this one skips).
mapfile -t sources < <(for f in catalogue/*.cpp startup/*.cpp windowpolicy/*.cpp windowsystem/*.cpp forms/*.cpp ui/*.cpp app/*.cpp; do
    grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"; done)
[[ ${#sources[@]} -gt 0 ]] || { echo "no sources found in $build/compile_commands.json" >&2; exit 1; }

# clang-tidy ends non-zero on a finding (every warning is an error) and on a crash: both fail.
tidy_status=0
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet >"$build/clang-tidy.log" 2>&1 ||
    tidy_status=$?
if [[ $tidy_status != 0 ]] || grep -q -E 'warning:|error:' "$build/clang-tidy.log"; then
    grep -v -E '^[0-9]+ warnings? generated|^Suppressed [0-9]+ warnings|^Use -header-filter|^$' "$build/clang-tidy.log" || true
    echo "clang-tidy failed (xargs status $tidy_status)" >&2
    exit 1
fi

# clazy: Qt's own pitfalls (level 0 and 1), every warning a finding.
clazy_status=0
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 clazy-standalone -p "$build" --checks=level0,level1 \
    >"$build/clazy.log" 2>&1 || clazy_status=$?
if [[ $clazy_status != 0 ]] || grep -q -E 'warning:|error:' "$build/clazy.log"; then
    grep -E -A3 'warning:|error:' "$build/clazy.log" || tail -20 "$build/clazy.log"
    echo "clazy failed (xargs status $clazy_status)" >&2
    exit 1
fi

# cppcheck knows nothing of Qt's macros; it checks the code, not the includes.
cppcheck --quiet --error-exitcode=1 --enable=warning,performance,portability --inline-suppr \
    --std=c++20 --language=c++ -D__GNUC__ -DQ_OBJECT= -Dsignals=protected -Dslots= -Demit= \
    --suppress=missingIncludeSystem --suppress=unknownMacro \
    -I . "${sources[@]}"
echo "include rules and format (${#all_cpp[@]} files), clang-tidy, clazy and cppcheck: no findings in ${#sources[@]} files"
