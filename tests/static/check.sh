#!/usr/bin/env bash
# clang-tidy (the checks in .clang-tidy) and cppcheck on our own sources; any finding fails.
# Usage: check.sh SOURCE_DIR BUILD_DIR (the build must have compile_commands.json)
set -euo pipefail
source_dir=$1 build=$2
cd "$source_dir"
# The sources this build compiles (windowmanager/ has a file for builds without X11 that this one skips).
mapfile -t sources < <(for f in catalogue/*.cpp startup/*.cpp windowmanager/*.cpp forms/*.cpp ui/*.cpp app/*.cpp; do
    grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"; done)

printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>&1 |
    grep -v -E '^[0-9]+ warnings? generated|^Suppressed [0-9]+ warnings|^Use -header-filter|^$' >"$build/clang-tidy.log" || true
if grep -q -E 'warning:|error:' "$build/clang-tidy.log"; then
    cat "$build/clang-tidy.log"
    exit 1
fi

# cppcheck knows nothing of Qt's macros; it checks the code, not the includes.
cppcheck --quiet --error-exitcode=1 --enable=warning,performance,portability --inline-suppr \
    --std=c++20 --language=c++ -D__GNUC__ -DQ_OBJECT= -Dsignals=protected -Dslots= -Demit= \
    --suppress=missingIncludeSystem --suppress=unknownMacro \
    -I . "${sources[@]}"
echo "clang-tidy and cppcheck: no findings in ${#sources[@]} files"
