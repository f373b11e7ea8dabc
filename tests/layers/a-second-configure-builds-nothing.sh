#!/usr/bin/env bash
# The include roots are brought up to date by a configure without touching what did not change: a second
# configure of a built tree leaves the build tool nothing to do (scripts/run configures at every start), a
# new header gets its link, and the link of a header that is gone is removed. Works on a copy of the
# build's sources (CMakeLists.txt, cmake/, src/, packaging/) and builds only the base library, with Ninja
# as scripts/build does. Arguments: the source tree, the C++ compiler.
set -euo pipefail
source=$1
compiler=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/source"
cp -R "$source/CMakeLists.txt" "$source/cmake" "$source/src" "$source/packaging" "$work/source/"
build=$work/build
configure() {
    cmake -S "$work/source" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DTAMBRIX_BUILD_TESTS=OFF -DTAMBRIX_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log" >&2; exit 1; }
}
# Builds the base library again and fails with the steps it took unless there were none.
nothingToDo() {
    cmake --build "$build" --target tambrix_base -- -j2 >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; exit 1; }
    grep -q "no work to do" "$work/build.log" || { echo "$1:" >&2; cat "$work/build.log" >&2; exit 1; }
}

configure
cmake --build "$build" --target tambrix_base -- -j2 >/dev/null
configure
nothingToDo "a second configure rebuilt"

links=$build/include/tambrix_base/base
touch "$work/source/src/base/NewHeader.h"
configure
[ "$(readlink "$links/NewHeader.h")" = "$work/source/src/base/NewHeader.h" ] ||
    { echo "a new header has no link in the include root" >&2; exit 1; }
rm "$work/source/src/base/NewHeader.h"
configure
[ ! -L "$links/NewHeader.h" ] || { echo "the link of a removed header stayed" >&2; exit 1; }
[ -f "$links/Config.h" ] || { echo "the configured Config.h is gone from the include root" >&2; exit 1; }
nothingToDo "a header that no source includes, made and removed again, rebuilt"
echo "a second configure builds nothing"
