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
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libcups2; do
    grep -q "$library" <<<"$depends" || { echo "the package does not depend on $library" >&2; exit 1; }
done

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/tambrix usr/share/applications/tambrix.desktop usr/share/man/man1/tambrix.1.gz \
    usr/share/bash-completion/completions/tambrix usr/share/doc/tambrix/README.md \
    usr/share/doc/tambrix/examples/win31.json usr/share/icons/hicolor/32x32/apps/tambrix.png; do
    [ -f "$root/$file" ] || { echo "missing from the package: $file" >&2; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/tambrix.desktop"
gzip -t "$root/usr/share/man/man1/tambrix.1.gz"
bash -n "$root/usr/share/bash-completion/completions/tambrix"

output=$("$root/usr/bin/tambrix" --version)
[ "$output" = "tambrix $version" ] || { echo "--version printed: $output" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
"$root/usr/bin/tambrix" --world "$root/usr/share/doc/tambrix/examples/win31.json" \
    --check 'C:\WINDOWS\WRITE.EXE' >"$work/result.tsv"
expected=$'WRITE\tWindows Operating System\tC:\\WINDOWS\\WRITE.EXE\t3.10\t244976\t10.03.92\t03:10\t6A7D\r'
grep -qxF "$expected" "$work/result.tsv" || { echo "unexpected result:" >&2; cat -A "$work/result.tsv" >&2; exit 1; }
echo "the package installs and runs"
