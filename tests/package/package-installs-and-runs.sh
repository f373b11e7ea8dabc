#!/usr/bin/env bash
# Builds the Debian package from a finished build tree, unpacks it into a temporary root and runs the program
# from there: --version and one headless check of the example machine that the package carries.
# Arguments: the build tree, the expected version.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null
deb=$(ls "$work"/out/tambrix_*.deb)
dpkg-deb -I "$deb" >/dev/null
# The long description's lines begin with one space: with two they would show verbatim.
if dpkg-deb -f "$deb" Description | grep -q '^  '; then
    echo "the description has verbatim lines:" >&2; dpkg-deb -f "$deb" Description >&2; exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libcups2; do
    grep -q "$library" <<<"$depends" || { echo "the package does not depend on $library" >&2; exit 1; }
done
# Qt's German dialogs need Qt's translations; names in Chinese, Japanese or Korean a font that has them.
[ "$(dpkg-deb -f "$deb" Recommends)" = "qt6-translations-l10n" ] ||
    { echo "Recommends: $(dpkg-deb -f "$deb" Recommends)" >&2; exit 1; }
grep -qw "fonts-noto-cjk" <<<"$(dpkg-deb -f "$deb" Suggests)" ||
    { echo "Suggests: $(dpkg-deb -f "$deb" Suggests)" >&2; exit 1; }

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/tambrix usr/share/applications/tambrix.desktop usr/share/man/man1/tambrix.1.gz \
    usr/share/bash-completion/completions/tambrix usr/share/doc/tambrix/README.md \
    usr/share/doc/tambrix/window.png usr/share/doc/tambrix/world-files.md \
    usr/share/doc/tambrix/copyright usr/share/doc/tambrix/changelog.gz usr/share/lintian/overrides/tambrix \
    usr/share/doc/tambrix/examples/win31.json usr/share/icons/hicolor/scalable/apps/tambrix.svg; do
    [ -f "$root/$file" ] || { echo "missing from the package: $file" >&2; exit 1; }
done
# Each PNG icon is as large as the folder it is in says (the width and height of the PNG header).
for size in 16 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/tambrix.png
    [ -f "$icon" ] || { echo "missing from the package: the ${size}x${size} icon" >&2; exit 1; }
    dimensions=$(od -An -tu1 -j16 -N8 "$icon" |
        awk '{print (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8}')
    [ "$dimensions" = "$size $size" ] || { echo "the ${size}x${size} icon is $dimensions pixels" >&2; exit 1; }
done
[ "$(ls "$root"/usr/share/metainfo/*.metainfo.xml | wc -l)" -eq 1 ] ||
    { echo "the package does not hold one AppStream metainfo file" >&2; exit 1; }
desktop-file-validate "$root/usr/share/applications/tambrix.desktop"
gzip -t "$root/usr/share/man/man1/tambrix.1.gz" "$root/usr/share/doc/tambrix/changelog.gz"
# The man page renders without a warning, and its backslashes come out as backslashes.
page=$(MANWIDTH=1000 man --warnings -l "$root/usr/share/man/man1/tambrix.1.gz" 2>"$work/man-warnings" |
    tr -s ' \n' '  ')
[ ! -s "$work/man-warnings" ] || { echo "man warns:" >&2; cat "$work/man-warnings" >&2; exit 1; }
grep -qF 'escaped as \t, \n and \r.' <<<"$page" ||
    { echo "the man page lost its backslashes: $(grep -o 'escaped as .\{0,20\}' <<<"$page")" >&2; exit 1; }
for cache in file-kinds file-digests; do
    grep -qF "~/.cache/tambrix/$cache" <<<"$page" || { echo "the man page does not name $cache" >&2; exit 1; }
done
bash -n "$root/usr/share/bash-completion/completions/tambrix"

# The installed README is the user's: it tells no one to build, and each picture and page it links to is in
# the package beside it.
readme=$root/usr/share/doc/tambrix/README.md
if grep -nE 'scripts/|cmake|ctest|apt-get|git clone' "$readme"; then
    echo "the installed README has build instructions" >&2; exit 1
fi
links=$(grep -oE '\]\([^) ]+\)' "$readme" | sed -E 's/^\]\((.*)\)$/\1/' | grep -vE '^(https?:|#)' || true)
[ -n "$links" ] || { echo "the installed README shows no picture of the window" >&2; exit 1; }
for link in $links; do
    [ -e "$root/usr/share/doc/tambrix/$link" ] ||
        { echo "the installed README links to $link, which the package lacks" >&2; exit 1; }
done

output=$("$root/usr/bin/tambrix" --version)
[ "$output" = "tambrix $version" ] || { echo "--version printed: $output" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
"$root/usr/bin/tambrix" --world "$root/usr/share/doc/tambrix/examples/win31.json" \
    --check 'C:\WINDOWS\WRITE.EXE' >"$work/result.tsv"
expected=$'WRITE\tWindows Operating System\tC:\\WINDOWS\\WRITE.EXE\t3.10\t244976\t10.03.92\t03:10\t6A7D\r'
grep -qxF "$expected" "$work/result.tsv" || { echo "unexpected result:" >&2; cat -A "$work/result.tsv" >&2; exit 1; }
echo "the package installs and runs"
