#!/usr/bin/env bash
# Checks that `cmake --install` and the Debian package put the program, its
# desktop entry and its icon where a desktop finds them, and that the package
# depends on the Qt and font packages the program needs.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check_install: $*" >&2
    exit 1
}

installed=(bin/ratingview share/applications/ratingview.desktop
           share/icons/hicolor/scalable/apps/ratingview.svg)

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in "${installed[@]}"; do
    [[ -f "$work/prefix/$file" ]] || fail "cmake --install did not install $file"
done
[[ -x "$work/prefix/bin/ratingview" ]] || fail "the installed program is not executable"
desktop="$work/prefix/share/applications/ratingview.desktop"
grep -qx 'Exec=ratingview' "$desktop" || fail "the desktop entry does not start ratingview"
grep -qx 'Icon=ratingview' "$desktop" || fail "the desktop entry does not name the icon"
if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "the desktop entry is not valid: $report"
fi
grep -q '<svg' "$work/prefix/share/icons/hicolor/scalable/apps/ratingview.svg" || fail "the icon is no SVG"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/ratingview_*.deb)
contents=$(dpkg-deb -c "$deb")
for file in "${installed[@]}"; do
    grep -q " \./usr/$file\$" <<<"$contents" || fail "the package lacks /usr/$file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-liberation2; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
echo "check_install: $(basename "$deb"), depends on: $depends"
