#!/usr/bin/env bash
# Checks the packages that scripts/package.sh left in build/packages/ as a
# packager and a user would: the .deb's fields and lintian (no error), the
# .deb unpacked into a scratch root with every program's --version run from
# there, its desktop entry (desktop-file-validate), metainfo (appstreamcli
# validate), icons and man pages; the .tar.gz unpacked and run the same way;
# the Windows .zip's files, its stripped qelvo.exe and its version resource.
# Prints one PASS or FAIL line a check and ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
top=$PWD
out=$top/build/packages
version=$(sed -n 's/^project(Qelvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
id=io.github.qelvo.Qelvo
deb=$out/qelvo_${version}_${arch}.deb
tgz=$out/qelvo-$version-linux-$(uname -m).tar.gz
zip=$out/qelvo-$version-windows-x86_64.zip

passed=0
failed=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    echo "packages: PASS $name"
    passed=$((passed + 1))
  else
    echo "packages: FAIL $name"
    failed=$((failed + 1))
  fi
}
contains() { grep -qF -- "$2" <<<"$1"; }

scratch=$(mktemp -d /tmp/qelvo-packages.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# The programs a package must hold: qelvo-sort too once its target is built.
programs=(qelvo qelvo-script)
[ -x build/package-linux/bin/qelvo-sort ] && programs+=(qelvo-sort)
# Every program has a man page (qelvo-sort's is written by the program at build time).
man_pages=("${programs[@]}")

echo "== the files (version $version)"
for file in "$deb" "$tgz" "$zip"; do
  check "$(basename "$file") is in build/packages" test -s "$file"
done

echo "== the .deb's fields"
field() { dpkg-deb -f "$deb" "$1" 2>/dev/null; }
check "Package qelvo, Version $version" test "$(field Package) $(field Version)" = "qelvo $version"
check "Section utils" test "$(field Section)" = utils
depends=$(field Depends)
check "Depends from shlibdeps ($depends)" eval 'contains "$depends" libc6 && contains "$depends" libqt6widgets6 && contains "$depends" libicu'
recommends=$(field Recommends)
check "Recommends qt6-translations-l10n and xdg-utils ($recommends)" \
  eval 'contains "$recommends" qt6-translations-l10n && contains "$recommends" xdg-utils'

echo "== lintian"
lintian --display-info --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1
lintian_status=$?
cat "$scratch/lintian.txt"
check "lintian finds no error (status $lintian_status)" test "$lintian_status" -eq 0

echo "== the .deb unpacked into a scratch root"
root=$scratch/root
dpkg -x "$deb" "$root"
for program in "${programs[@]}"; do
  told=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/$program" --version 2>&1)
  check "$program --version from the scratch root says '$program $version' ($told)" test "$told" = "$program $version"
done
share=$root/usr/share
check "the copyright is in DEP-5 form" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$share/doc/qelvo/copyright"
zcat "$share/doc/qelvo/changelog.gz" >"$scratch/changelog" 2>/dev/null
check "the changelog is in the package, in Debian's form, this release first" eval \
  'test "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>/dev/null)" = "$version"'
desktop=$share/applications/$id.desktop
check "desktop-file-validate passes $id.desktop" desktop-file-validate "$desktop"
check "the desktop entry opens folders (MimeType=inode/directory) and has Keywords" \
  eval 'grep -qx "MimeType=inode/directory;" "$desktop" && grep -q "^Keywords=" "$desktop" && grep -qx "Icon=$id" "$desktop"'
appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml" >"$scratch/appstream.txt" 2>&1
appstream_status=$?
cat "$scratch/appstream.txt"
check "appstreamcli validate passes the metainfo (status $appstream_status)" test "$appstream_status" -eq 0
check "the metainfo names this release" grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml"
for program in "${programs[@]}"; do
  check "the metainfo provides $program" grep -q "<binary>$program</binary>" "$share/metainfo/$id.metainfo.xml"
done
for size in 16 22 24 32 36 48 64 72 96 128 192 256 512; do
  png=$share/icons/hicolor/${size}x${size}/apps/$id.png
  check "icon ${size}x${size}" python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read(24)
width, height = struct.unpack(">II", data[16:24])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and width == height == int(sys.argv[2]) else 1)' "$png" "$size"
done
check "icon scalable (SVG)" grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg"
for page in "${man_pages[@]}"; do
  gz=$share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" 2>&1 >/dev/null)
  check "man page $page.1 is there and formats without warnings${warnings:+ ($warnings)}" \
    eval 'test -s "$gz" && test -z "$warnings"'
  check "man page $page.1 names version $version" eval 'zcat "$gz" | grep -m1 "^\.TH" | grep -qF "$version"'
done

# The stick that keeps itself sorted: the unit and its helper name the installed programs.
unit=$root/usr/lib/systemd/user/qelvo-sort@.service
[ -f "$unit" ] || unit=$root/lib/systemd/user/qelvo-sort@.service
if [[ " ${programs[*]} " == *" qelvo-sort "* ]]; then
  check "the unit qelvo-sort@.service runs /usr/libexec/qelvo/qelvo-sort-stick" \
    grep -qx 'ExecStart=/usr/libexec/qelvo/qelvo-sort-stick /dev/qelvo/%I' "$unit"
  check "the helper runs /usr/bin/qelvo-sort" grep -q '/usr/bin/qelvo-sort' "$root/usr/libexec/qelvo/qelvo-sort-stick"
  check "the udev rule is in the package" eval 'test -s "$root/usr/lib/udev/rules.d/90-qelvo-sort.rules" || test -s "$root/lib/udev/rules.d/90-qelvo-sort.rules"'
fi

echo "== the .tar.gz unpacked"
mkdir -p "$scratch/tar"
tar -xzf "$tgz" -C "$scratch/tar"
top_folder=$scratch/tar/$(basename "$tgz" .tar.gz)
for program in "${programs[@]}"; do
  told=$("$top_folder/bin/$program" --version 2>&1)
  check "$program --version from the tarball ($told)" test "$told" = "$program $version"
done
if [[ " ${programs[*]} " == *" qelvo-sort "* ]]; then
  check "the tarball's unit and helper name no staging folder" eval \
    '! grep -rq _CPack_Packages "$top_folder/lib" "$top_folder/libexec"'
fi
check "the tarball holds the desktop entry, metainfo and copyright" eval \
  'test -f "$top_folder/share/applications/$id.desktop" && test -f "$top_folder/share/metainfo/$id.metainfo.xml" && test -f "$top_folder/share/doc/qelvo/copyright"'

echo "== the Windows zip"
mkdir -p "$scratch/zip"
python3 -m zipfile -e "$zip" "$scratch/zip"
win=$scratch/zip/$(basename "$zip" .zip)
listed=$(cd "$win" 2>/dev/null && ls | tr '\n' ' ')
check "the zip holds qelvo.exe, LICENSE.txt and README-windows.txt ($listed)" test "$listed" = "LICENSE.txt README-windows.txt qelvo.exe "
check "qelvo.exe is stripped (no debug sections, no symbol table)" python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
header = struct.unpack_from("<I", data, 0x3C)[0] + 4  # the COFF header, past "PE\0\0"
sections, = struct.unpack_from("<H", data, header + 2)
symbols_at, symbols = struct.unpack_from("<II", data, header + 8)
optional, = struct.unpack_from("<H", data, header + 16)
names = [data[header + 20 + optional + 40 * k:][:8] for k in range(sections)]
sys.exit(0 if symbols_at == 0 and symbols == 0 and not any(n.startswith(b"/") or n.startswith(b".debug") for n in names) else 1)' "$win/qelvo.exe"
check "qelvo.exe imports only the system's DLLs" bash scripts/check-win-imports.sh "$win/qelvo.exe"
check "the read-me names version $version" eval 'grep -q "Qelvo $version" "$win/README-windows.txt" && ! grep -q @ "$win/README-windows.txt"'
check "the licence is the MIT licence of the Qelvo authors" grep -q 'Copyright (c) 2025-2027 the Qelvo authors' "$win/LICENSE.txt"
check "qelvo.exe's version resource: $version, the authors' copyright, English and Japanese blocks" python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2]

def utf16(text):
    return text.encode("utf-16-le")

def values(key):
    # Every value of a String entry: its key, a zero unit, padding to 32 bits, the value up to a zero unit.
    found, start = [], 0
    while (at := data.find(utf16(key) + b"\0\0", start)) >= 0:
        start = at + 1
        end = at + 2 * len(key) + 2
        end += (-end) % 4
        value = bytearray()
        while data[end:end + 2] not in (b"\0\0", b""):
            value += data[end:end + 2]
            end += 2
        found.append(value.decode("utf-16-le"))
    return found

expected = {"ProductName": "Qelvo", "FileVersion": version, "ProductVersion": version,
            "CompanyName": "the Qelvo authors"}
faults = [f"{key}: {values(key)}" for key, value in expected.items() if values(key) != [value, value]]
copyright = values("LegalCopyright")
if len(copyright) != 2 or not all(c.startswith("Copyright (c) 2025-2027 the Qelvo authors") for c in copyright):
    faults.append(f"LegalCopyright: {copyright}")
descriptions = values("FileDescription")
if len(descriptions) != 2 or "rewrites the order" not in descriptions[0] or "並び順" not in descriptions[1]:
    faults.append(f"FileDescription (English, Japanese): {descriptions}")
for block in ("VS_VERSION_INFO", "040904B0", "041104B0"):
    if data.find(utf16(block)) < 0:
        faults.append("no " + block)
print("\n".join(faults)) if faults else None
sys.exit(1 if faults else 0)' "$win/qelvo.exe" "$version"

check "qelvo.exe's manifest carries version $version.0" grep -qF "name=\"Qelvo\" version=\"$version.0\"" "$win/qelvo.exe"

echo "packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
