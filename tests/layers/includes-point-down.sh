#!/usr/bin/env bash
# Every include of a project header in src/ points at the file's own folder or at a layer below it:
# base, the machine contract (platform/, headers only), formats, survey, check, then app, output and
# compare, then window (the main window without a toolkit), then shell (the Qt window), shell/win32 (the
# Win32 window) and cli, then the entry points in src/. The back ends' kit (platform/kit) serves the back ends alone, as platform/images (the version readers
# of executable images) does. The back ends (platform/simulated, platform/linux, platform/windows) are named
# only by the composition root, app/ServicesFactory.cpp, and by the entry points; every other layer reaches
# them through the contract. Layers of one rank never include each other. Prints each include that breaks
# the rule.
set -euo pipefail
src=${1:?usage: includes-point-down.sh SOURCE_DIR}/src

# What each folder may include besides itself. A folder's subfolders belong to it (platform/linux/proc is
# platform/linux), except those named here on their own.
backends="platform/simulated platform/linux platform/windows"
core="base platform formats survey check"
declare -A may=(
    [base]=""
    [platform]="base"
    [formats]="base platform"
    [platform/kit]="base platform formats"
    [platform/images]="base platform formats platform/kit"
    [platform/simulated]="base platform formats platform/kit"
    [platform/linux]="base platform formats platform/kit platform/images"
    [platform/windows]="base platform formats platform/kit platform/images"
    [survey]="base platform formats"
    [check]="base platform formats survey"
    [app]="$core"
    [output]="$core"
    [output/qt]="$core output"
    [output/win32]="$core output"
    [compare]="$core"
    [window]="$core app output"
    [shell]="$core app output output/qt compare window"
    [shell/win32]="$core app output output/win32 window"
    [cli]="$core app output output/qt compare"
    [.]="$core $backends app output output/qt output/win32 compare window shell shell/win32 cli"
)
# The composition root: the one file above the back ends that names them.
compositionRoot="app/ServicesFactory.cpp"

# The folder of `may` that a path relative to src/ belongs to: the longest key that is a prefix of it.
folderOf() {
    local path=$1 best="" key
    for key in "${!may[@]}"; do
        case "$path" in "$key"/*) [ ${#key} -gt ${#best} ] && best=$key ;; esac
    done
    echo "${best:-.}"
}

failures=0
cd "$src"
while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    [[ $target == */* ]] || continue # a header beside the file, or one of a library
    from=$(folderOf "$file")
    to=$(folderOf "$target")
    [ "$from" = "$to" ] && continue
    [ "$file" = "$compositionRoot" ] && case " $backends " in *" $to "*) continue ;; esac
    case " ${may[$from]} " in *" $to "*) continue ;; esac
    echo "src/$file includes $target: $from/ may not include $to/"
    failures=$((failures + 1))
done < <(grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
    sed 's|^\./||')
[ "$failures" -eq 0 ] || { echo "$failures include(s) point up a layer or across one" >&2; exit 1; }
echo "every include points down the layers"
