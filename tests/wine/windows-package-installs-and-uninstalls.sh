#!/usr/bin/env bash
# The Windows packages, as a user meets them under Wine, in a fresh Wine prefix of their own: the zip holds
# the stripped programs and their documents; the installer, run with /S, puts the same files into
# C:\Program Files\Tambrix, an entry into the Start menu and the uninstall entry into the registry; the
# installed programs run a check on the example world; the uninstaller, run with /S, takes all of that away
# again and leaves the user's settings in %APPDATA%\Tambrix.
# Arguments: the folder that holds tambrix-VERSION-setup.exe and tambrix-VERSION-windows.zip
# (scripts/package-windows), or --build and a finished Windows build, whose packages are made first
# (packaging/windows/pack) into a temporary folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
export WINEPREFIX=$work/wine
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Wine's menu builder would copy the Start menu's entries into this machine's own desktop menus.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
fail() { echo "$*" >&2; exit 1; }

if [ "$1" = "--build" ]; then
    "$top/packaging/windows/pack" "$2" "$work/packages" >/dev/null
    packages=$work/packages
else
    packages=$1
fi
setup=$(ls "$packages"/tambrix-*-setup.exe)
[ "$(wc -l <<<"$setup")" -eq 1 ] || fail "more than one installer in $packages:"$'\n'"$setup"
version=${setup##*/tambrix-}
version=${version%-setup.exe}
zip=$packages/tambrix-$version-windows.zip
[ -f "$zip" ] || fail "no $zip beside $setup"

# The zip: one folder, tambrix-VERSION, with exactly these files; the programs stripped.
expected=$(printf '%s\n' COPYRIGHT.txt README.md examples/running-copy.json examples/win31.json tambrix.com \
    tambrix.exe world-files.md)
unzip -q "$zip" -d "$work/zip"
[ "$(ls "$work/zip")" = "tambrix-$version" ] || fail "the zip's top folder is not tambrix-$version: $(ls "$work/zip")"
unpacked=$work/zip/tambrix-$version
filesIn() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
[ "$(filesIn "$unpacked")" = "$expected" ] || fail "the zip holds:"$'\n'"$(filesIn "$unpacked")"
for program in tambrix.com tambrix.exe; do
    headers=$(x86_64-w64-mingw32-objdump -f -h "$unpacked/$program")
    ! grep -q -e HAS_SYMS -e '\.debug_' <<<"$headers" || fail "$program in the zip is not stripped"
done

# The installer, silent: with a question it would wait for an answer until the time-out.
timeout 300 "$top/scripts/wine-run" "$setup" /S || fail "the installer failed (status $?)"
installed=$WINEPREFIX/drive_c/Program\ Files/Tambrix
[ -d "$installed" ] || fail "nothing was installed into C:\\Program Files\\Tambrix"
[ "$(filesIn "$installed")" = "$(printf '%s\nuninstall.exe\n' "$expected" | LC_ALL=C sort)" ] ||
    fail "installed:"$'\n'"$(filesIn "$installed")"
for file in $expected; do
    cmp -s "$unpacked/$file" "$installed/$file" || fail "the installed $file is not the zip's"
done
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tambrix.lnk
[ -f "$shortcut" ] || fail "no Start menu entry Tambrix.lnk"

# The uninstall entry of Apps & features, in the registry's own (64-bit) view.
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tambrix'
entry=$("$top/scripts/wine-run" reg query "$key" | tr -d '\r') || fail "no uninstall entry $key"
value() { sed -n "s/^    $1    REG_[A-Z_]*    //p" <<<"$entry"; }
while IFS='|' read -r name wanted; do
    [ "$(value "$name")" = "$wanted" ] || fail "$name is '$(value "$name")', not '$wanted':"$'\n'"$entry"
done <<EOF
DisplayName|Tambrix
DisplayVersion|$version
Publisher|Tambrix
InstallLocation|C:\\Program Files\\Tambrix
UninstallString|"C:\\Program Files\\Tambrix\\uninstall.exe"
QuietUninstallString|"C:\\Program Files\\Tambrix\\uninstall.exe" /S
EOF
# EstimatedSize is in KiB: about what the folder holds.
size=$(($(value EstimatedSize)))
folder=$(du -sk "$installed" | cut -f1)
[ "$size" -gt $((folder / 2)) ] && [ "$size" -lt $((folder * 2)) ] ||
    fail "EstimatedSize is $size KiB, the folder holds $folder KiB"

# The installed programs run: both say their version, and the console program checks the example world.
for program in tambrix.com tambrix.exe; do
    output=$("$top/scripts/wine-run" "C:\\Program Files\\Tambrix\\$program" --version | tr -d '\r')
    [ "$output" = "tambrix $version" ] || fail "the installed $program --version printed: $output"
done
"$top/scripts/wine-run" 'C:\Program Files\Tambrix\tambrix.com' --world \
    'C:\Program Files\Tambrix\examples\win31.json' --check 'C:\WINDOWS\WRITE.EXE' >"$work/result.tsv"
expected_row=$'WRITE\tWindows Operating System\tC:\\WINDOWS\\WRITE.EXE\t3.10\t244976\t10.03.92\t03:10\t6A7D\r'
grep -qxF "$expected_row" "$work/result.tsv" || { cat -A "$work/result.tsv" >&2; fail "unexpected result"; }

# The user's settings, which the uninstaller must leave.
appdata=$("$top/scripts/wine-run" cmd.exe /c 'echo %APPDATA%' | tr -d '\r')
settings=$WINEPREFIX/drive_c/${appdata#C:\\}
settings=${settings//\\//}/Tambrix
mkdir -p "$settings"
printf '[Settings]\r\nLanguage=German\r\n' >"$settings/TAMBRIX.INI"

# The uninstaller, silent. It runs on from a copy of itself in the temporary folder, so that it can remove
# its own file; the Wine server ends once every program has.
timeout 300 "$top/scripts/wine-run" 'C:\Program Files\Tambrix\uninstall.exe' /S || fail "the uninstaller failed"
timeout 300 "$wineserver" -w
[ ! -e "$installed" ] || fail "left after uninstalling: $(cd "$installed" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start menu entry is left after uninstalling"
if "$top/scripts/wine-run" reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall entry is left after uninstalling"
fi
[ "$(cat "$settings/TAMBRIX.INI")" = $'[Settings]\r\nLanguage=German\r' ] || fail "the settings did not stay"
echo "the Windows packages install, run and uninstall"
