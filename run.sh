#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the release
# preset and opens the viewer. Without a base of your own (RATINGVIEW_DRIVE_C,
# or one on WSL's or Wine's drive C:) it opens the bundled sample base.
set -euo pipefail
cd "$(dirname "$0")"

scripts/bootstrap run
# The tests and benchmarks need more packages, which ./test.sh installs: they
# are built only once ./test.sh has configured the build with them.
tests=OFF
grep -qsx 'RATINGVIEW_TESTS:BOOL=ON' build/release/CMakeCache.txt && tests=ON
cmake --preset release -DRATINGVIEW_TESTS=$tests -DRATINGVIEW_BENCH=$tests
cmake --build --preset release -j "$(nproc)"

# The program looks for drive C: where its manual page says: the first of
# these that holds the base's first file.
source build/release/facts.sh
base=
if [[ -n "${RATINGVIEW_DRIVE_C:-}" ]]; then
    echo "run: opening the base under RATINGVIEW_DRIVE_C=$RATINGVIEW_DRIVE_C"
    base=named
else
    for drive in /mnt/c ${WINEPREFIX:+"$WINEPREFIX/drive_c"} ${HOME:+"$HOME/.wine/drive_c"}; do
        if [[ -e "$drive/$base_folder/$first_file" ]]; then
            echo "run: opening the base on drive C: ($drive/$base_folder)"
            base=found
            break
        fi
    done
fi
if [[ -z "$base" ]]; then
    export RATINGVIEW_DRIVE_C="$PWD/build/release/sample/drive_c"
    echo "run: no base of your own found; opening the sample base in $RATINGVIEW_DRIVE_C"
fi
echo 'run: press "Open base" to show the list; type a name into the search box and press'
echo '     "Searsh" to find it, again for the next one; "Exit" ends the program.'
exec build/release/app/ratingview "$@"
