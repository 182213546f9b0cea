#!/bin/bash
# Installs the build into a fresh prefix and runs what was installed from
# there: both programs find libvmlib.so, the reader helper and the default
# pictures in the installed tree, and the wizard has its menu entry and icon.
#
# Usage: install_test.sh <build folder> <sample database> <library folder>
# (the library folder relative to the prefix, as the build installs it)
set -euo pipefail
build=$(realpath "$1")
sample=$(realpath "$2")
libdir=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vm-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for file in "$libdir/libvmlib.so" bin/AnkrumPro3DBConvert bin/ankrum3-convert bin/ankrum3-mdbread bin/a4db \
            share/ankrum3/images/default_icon.tga share/ankrum3/images/default_overlay.tga \
            share/applications/AnkrumPro3DBConvert.desktop \
            share/icons/hicolor/48x48/apps/AnkrumPro3DBConvert.png; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
grep -qx 'Exec=AnkrumPro3DBConvert' "$prefix/share/applications/AnkrumPro3DBConvert.desktop" ||
  fail "the menu entry does not start the wizard"

# The programs load the installed library, not the build tree's.
for program in AnkrumPro3DBConvert ankrum3-convert a4db; do
  resolved=$(ldd "$prefix/bin/$program" | awk '$1 ~ /^libvmlib/ { print $3 }')
  [ "$resolved" -ef "$prefix/$libdir/libvmlib.so" ] ||
    fail "$program loads libvmlib.so from '$resolved'"
done

# The wizard answers its version without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/AnkrumPro3DBConvert" -v) || true
[ "$version" = "1.0.1.0 0x01000100" ] || fail "AnkrumPro3DBConvert -v printed '$version'"

# A whole conversion with the installed tree alone (the pictures and the
# helper are found from the installed program).
mkdir "$work/target"
(cd "$work" && "$prefix/bin/ankrum3-convert" --quiet --language en -o "$work/target" "$sample") ||
  fail "the installed ankrum3-convert could not convert the sample"
[ -s "$work/target/Ankrum3.a4db" ] || fail "no archive was written"
head -c 13 "$work/target/Ankrum3.a4db" | grep -q '^Ankrum4Backup$' || fail "the archive has no archive header"
"$prefix/bin/a4db" list "$work/target/Ankrum3.a4db" >/dev/null || fail "the installed a4db could not list the archive"
echo "install test: installed and converted in $prefix"
