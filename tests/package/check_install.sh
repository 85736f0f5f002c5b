#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package put on a machine: the
# program, its menu entry, its icons, its manual page, its AppStream metadata
# and its copyright and changelogs, where a desktop and Debian's tools look for
# them; that the package passes lintian, depends on the Qt and font packages
# the program needs and recommends Qt's translations, and that its program is hardened as Debian's builds are.
#   check_install.sh BUILD_DIR [--hardened]
# --hardened: the build was made with the hardening flags (RATINGVIEW_HARDENING
# in an optimised build), so the program must show them.
set -euo pipefail
build=$1
hardened=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check_install: $*" >&2
    exit 1
}
need() {
    command -v "$1" >/dev/null || fail "$1 (Debian package $2) is missing: run scripts/bootstrap"
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need lintian lintian
need man man-db
need dpkg-parsechangelog dpkg-dev
need objdump binutils
[[ -z "$hardened" ]] || need hardening-check devscripts

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
key=$(cache_value RATINGVIEW_KEY)
maintainer=$(cache_value RATINGVIEW_MAINTAINER)

icon_sizes=(16 24 32 48 64 128 256)
installed=(bin/ratingview share/applications/ratingview.desktop
           share/icons/hicolor/scalable/apps/ratingview.svg
           share/man/man1/ratingview.1.gz
           share/doc/ratingview/copyright share/doc/ratingview/changelog.gz
           share/doc/ratingview/changelog.Debian.gz)
for size in "${icon_sizes[@]}"; do
    installed+=("share/icons/hicolor/${size}x${size}/apps/ratingview.png")
done

# The width and height a PNG file says it has, from its header.
png_size() {
    local bytes
    read -ra bytes < <(od -An -tu1 -j12 -N12 "$1")
    # "IHDR" then the width and the height, four bytes each, big-endian.
    [[ "${bytes[*]:0:4}" == "73 72 68 82" ]] || return 1
    echo "$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))x$(((bytes[8] << 24) | (bytes[9] << 16) | (bytes[10] << 8) | bytes[11]))"
}

# Checks one installed tree (a prefix): the files, the entry, the icons, the
# metadata. Sets `metainfo` to the metadata file.
check_tree() {
    local root=$1 what=$2 file size
    for file in "${installed[@]}"; do
        [[ -f "$root/$file" ]] || fail "$what did not install $file"
    done
    [[ -x "$root/bin/ratingview" ]] || fail "$what: the installed program is not executable"

    local desktop="$root/share/applications/ratingview.desktop" report
    grep -qx 'Exec=ratingview' "$desktop" || fail "$what: the desktop entry does not start ratingview"
    grep -qx 'Icon=ratingview' "$desktop" || fail "$what: the desktop entry does not name the icon"
    # Hints too: each is a menu category or key the desktop's menus expect.
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "$what: the desktop entry is not valid: $report"
    [[ -z "$report" ]] || fail "$what: desktop-file-validate has remarks: $report"

    grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/ratingview.svg" || fail "$what: the icon is no SVG"
    for size in "${icon_sizes[@]}"; do
        file="$root/share/icons/hicolor/${size}x${size}/apps/ratingview.png"
        [[ "$(png_size "$file" || true)" == "${size}x${size}" ]] ||
            fail "$what: ${file#"$root/"} is not a ${size}x${size} PNG"
    done

    local found=("$root"/share/metainfo/*.metainfo.xml)
    ((${#found[@]} == 1)) && [[ -f "${found[0]}" ]] ||
        fail "$what: not exactly one AppStream file in share/metainfo: ${found[*]}"
    metainfo=${found[0]}
    local id
    id=$(basename "$metainfo" .metainfo.xml)
    grep -q "<id>$id</id>" "$metainfo" || fail "$what: the AppStream file is not named after its id $id"
    grep -q '<launchable type="desktop-id">ratingview.desktop</launchable>' "$metainfo" ||
        fail "$what: the AppStream metadata does not launch the desktop entry"
    # --no-net: the check runs where there is no network, so whether the web
    # site and the screenshot can be fetched is not checked here, only their
    # form; the rest as strictly as the validator can.
    report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
        fail "$what: the AppStream metadata is not valid: $report"
    grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "$what: the AppStream metadata has no content rating"
    grep -q '<screenshot type="default">' "$metainfo" || fail "$what: the AppStream metadata shows no screenshot"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix" "cmake --install"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/ratingview_*.deb)
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr" "the package"
# The metadata together with the entry and the icons it names, as a software
# centre finds them in the installed package.
report=$(appstreamcli validate-tree --no-net --pedantic "$work/root" 2>&1) ||
    fail "the package's AppStream tree is not valid: $report"

version=$(dpkg-deb -f "$deb" Version)
[[ "$(dpkg-deb -f "$deb" Maintainer)" == "$maintainer" ]] ||
    fail "the package's maintainer is not RATINGVIEW_MAINTAINER ($maintainer)"
doc="$work/root/usr/share/doc/ratingview"
changelog_version=$(dpkg-parsechangelog -l "$doc/changelog.Debian.gz" -S Version)
[[ "$changelog_version" == "$version" ]] ||
    fail "the package is $version, its changelog.Debian's newest entry $changelog_version"
grep -q "<release version=\"${version%-*}\"" "$metainfo" ||
    fail "the AppStream metadata has no release ${version%-*}"
grep -q "^ratingview ${version%-*} " <(gzip -cd "$doc/changelog.gz") ||
    fail "the upstream changelog has no entry for ${version%-*}"

# The copyright file in Debian's machine-readable form, with the licence that
# LICENSE has, word for word.
copyright="$doc/copyright"
[[ "$(head -n1 "$copyright")" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'Files: \*' "$copyright" && grep -qx 'License: Expat' "$copyright" ||
    fail "the copyright file does not put every file under the Expat licence"
license_terms() { sed -n '/^Permission is hereby granted/,$p'; }
diff <(sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//' | license_terms) \
    <(license_terms <"$(dirname "$0")/../../LICENSE") >"$work/license.diff" ||
    fail "the copyright file's licence differs from LICENSE: $(cat "$work/license.diff")"

# `man ratingview` finds the installed page, which groff renders without a
# warning and which says where the base is read and with which key.
# Read without hyphens, lines joined and blanks squeezed, as a run of words.
MANPATH="$work/root/usr/share/man" MANWIDTH=80 MANROFFOPT=-rHY=0 LC_ALL=C.UTF-8 \
    man --warnings -E UTF-8 -P cat ratingview >"$work/man.txt" 2>"$work/man.log" ||
    fail "man ratingview failed: $(cat "$work/man.log")"
[[ ! -s "$work/man.log" ]] || fail "the manual page has faults: $(cat "$work/man.log")"
page=$(tr -s ' \n' '  ' <"$work/man.txt")
for text in 'ratingview - view' 'RATINGVIEW_DRIVE_C' '/mnt/c/Varnoquist/loz.lxz' \
            'RATINGVIEW_KEY' "built with the key $key." 'writes nothing' '22 Invalid argument' \
            'Searsh' 'Open base' 'Exit'; do
    grep -qF -- "$text" <<<"$page" || fail "the manual page does not say '$text'"
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-liberation2; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *qt6-translations-l10n* ]] ||
    fail "the package does not recommend Qt's translations: $recommends"
# The program uses Qt's public API only, so any Qt 6 of the same series runs it.
if grep -q 'qt6-base-abi' <<<"$depends"; then
    fail "the package is tied to one build of Qt: $depends"
fi

# lintian, as strictly as it goes. An error fails; each tag of another kind
# that is left is explained here, in one line, and any other fails too.
declare -A explained=(
    [initial-upload-closes-no-bugs]="the package is made by the project, not uploaded to Debian, so there is no ITP bug for its first changelog entry to close"
)
if [[ -n "$hardened" ]]; then
    explained[hardening-no-fortify-functions]="the program is built with _FORTIFY_SOURCE=3, but none of its libc calls has a buffer whose size the compiler knows (the base is read into a buffer sized at run time), so none needed a checked variant"
else
    for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro hardening-no-pie; do
        explained[$tag]="this build was made without the hardening flags (RATINGVIEW_HARDENING off or no optimisation)"
    done
fi
# Root is warned against; the tests run as root in CI, and lintian reads the
# package only.
status=0
lintian -I --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>"$work/lintian.err" || status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.err" >&2 || true
unexplained=()
while read -r line; do
    [[ "$line" =~ ^([EWIPXO]):\ ratingview(\ \(binary\))?:\ ([a-z0-9.+-]+) ]] || fail "lintian said: $line"
    kind=${BASH_REMATCH[1]} tag=${BASH_REMATCH[3]}
    if [[ "$kind" == E || -z "${explained[$tag]:-}" ]]; then
        unexplained+=("$line")
    else
        echo "check_install: lintian $kind: $tag: ${explained[$tag]}"
    fi
done <"$work/lintian.log"
((${#unexplained[@]} == 0)) || fail "lintian: $(printf '\n  %s' "${unexplained[@]}")"
((status == 0)) || fail "lintian failed ($status): $(cat "$work/lintian.err")"

# The hardening Debian's builds give a program. Its libc start files are not
# marked for control-flow protection on Debian 12, so the linker cannot mark
# the program whole; the protection is shown by the branch targets in its own
# code instead.
if [[ -n "$hardened" ]]; then
    program="$work/root/usr/bin/ratingview"
    hardening-check --nofortify --nocfprotection "$program" >"$work/hardening.log" ||
        fail "the program is not hardened: $(cat "$work/hardening.log")"
    grep -q 'Stack clash protection: \(yes\|unknown, no -fstack-clash-protection instructions found\)' "$work/hardening.log" ||
        fail "the program has no stack clash protection: $(cat "$work/hardening.log")"
    flags=(-D_FORTIFY_SOURCE=3 -fstack-protector-strong -fstack-clash-protection)
    if [[ "$(uname -m)" == x86_64 ]]; then
        flags+=(-fcf-protection)
        objdump -d --no-show-raw-insn "$program" >"$work/program.s"
        grep -q 'endbr64' "$work/program.s" ||
            fail "the program has no branch targets of -fcf-protection"
    fi
    # The flags that leave no mark of their own in the program: every compile
    # of the build had them.
    for flag in "${flags[@]}"; do
        missing=$(grep '"command":' "$build/compile_commands.json" | grep -cv -- " $flag " || true)
        ((missing == 0)) || fail "$missing compiles of the build lack $flag"
    done
fi

echo "check_install: $(basename "$deb"), depends on: $depends"
