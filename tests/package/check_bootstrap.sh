#!/usr/bin/env bash
# Checks that `scripts/bootstrap run`, which ./run.sh calls on a fresh
# machine, names only what building and running the viewer need: each package
# it names owns a file that a build without the tests and benchmarks uses (a
# tool or library its configure step finds, a header the program's sources
# include, a library or translation the program loads, a font it shows), or
# is a package that only pulls in the one that does (g++ for g++-12). And
# that no package is named twice, once for running and once more for the
# tests.
#   check_bootstrap.sh SOURCE_DIR BUILD_DIR
# BUILD_DIR is a build of the program, for the headers its sources include.
set -euo pipefail
source=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check_bootstrap: $*" >&2
    exit 1
}

mapfile -t run < <("$source/scripts/bootstrap" --list run)
mapfile -t all < <("$source/scripts/bootstrap" --list test)
((${#run[@]} > 0)) || fail "scripts/bootstrap run names nothing"
twice=$(printf '%s\n' "${all[@]}" | sort | uniq -d)
[[ -z "$twice" ]] || fail "named twice: $twice"

# The files a configure without the tests and benchmarks opens, runs or
# looks at, and that are there.
strace -f -qq -z -e trace=execve,openat,stat,newfstatat,access -o "$work/trace" \
    cmake -S "$source" -B "$work/build" -G Ninja -DRATINGVIEW_TESTS=OFF -DRATINGVIEW_BENCH=OFF \
    >"$work/configure.log" 2>&1 || fail "configure without tests failed: $(cat "$work/configure.log")"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=ru_RU.UTF-8 LANGUAGE= LC_ALL= QT_QPA_PLATFORM=offscreen \
    HOME="$work" timeout 5 strace -f -qq -z -e trace=execve,openat -o "$work/start" \
    "$build/app/ratingview" >"$work/start.log" 2>&1 || true
{
    # pkg-config reads every package's .pc file to answer for one: those are
    # left out (the one the build asks for, xcb's, comes with its headers).
    sed -n 's/^[0-9]* *[a-z]*(\(AT_FDCWD, \)\?"\(\/[^"]*\)".*/\2/p' "$work/trace" | grep -v '\.pc$'
    # The headers the program's own objects include (not the tests' or benchmarks').
    ninja -C "$build" -t deps | awk '
        /^[^ ]/ { keep = $1 !~ /^(tests|bench)\// }
        /^    \// && keep { print $1 }'
    ldd "$build/app/ratingview" | awk '$3 ~ /^\// { print $3 }'
    # What the program opens as it starts, where the user reads Russian: its
    # platform plugin, fonts, Qt's translations.
    sed -n 's/^[0-9]* *[a-z]*(\(AT_FDCWD, \)\?"\(\/[^"]*\)".*/\2/p' "$work/start"
    for family in "Liberation Sans" "Liberation Serif"; do
        fc-match -f '%{file}\n' "$family"
    done
} | sort -u >"$work/files"
# Each link on the way counts: /usr/bin/c++ leads through g++'s /usr/bin/g++.
while read -r file; do
    for _ in 1 2 3 4 5 6 7 8; do
        [[ -e "$file" && ! -d "$file" ]] || break # a folder is many packages'
        echo "$file"
        [[ -L "$file" ]] || break
        next=$(readlink "$file")
        [[ "$next" == /* ]] || next="$(dirname "$file")/$next"
        file=$next
    done
done <"$work/files" | sort -u >"$work/paths"
# dpkg -S prints "package[:arch][, package...]: path" for each owned path.
xargs -d '\n' dpkg -S <"$work/paths" 2>/dev/null | grep -v '^diversion' |
    sed 's/: .*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u >"$work/owners" || true

for package in "${run[@]}"; do
    grep -qxF "$package" "$work/owners" && continue
    # A package of nothing but its documentation stands for those it depends on.
    own=$(dpkg -L "$package" 2>/dev/null | while read -r file; do [[ -d "$file" ]] || echo "$file"; done |
        grep -v '^/usr/share/\(doc\|lintian\|bug\)/' || true)
    if [[ -z "$own" ]]; then
        depends=$(dpkg-query -W -f='${Depends}' "$package" 2>/dev/null | tr ',|' '\n\n' |
            sed 's/^ *//; s/[ :(].*//')
        grep -qxFf <(printf '%s\n' "$depends") "$work/owners" && continue
    fi
    fail "scripts/bootstrap run names $package, which building and running the viewer do not use"
done
echo "check_bootstrap: the ${#run[@]} packages for running are all used: ${run[*]}"
