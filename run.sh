#!/usr/bin/env bash
# Installs what is missing, builds the release preset and opens the viewer.
# Without a base of your own (RATINGVIEW_DRIVE_C, or one under /mnt/c) it opens
# the bundled sample base.
set -euo pipefail
cd "$(dirname "$0")"

scripts/bootstrap
cmake --preset release
cmake --build --preset release -j "$(nproc)"

if [[ -n "${RATINGVIEW_DRIVE_C:-}" ]]; then
    echo "run: opening the base under RATINGVIEW_DRIVE_C=$RATINGVIEW_DRIVE_C"
elif source build/release/facts.sh && [[ -e "/mnt/c/$base_folder/$first_file" ]]; then
    echo "run: opening the base on drive C: (/mnt/c/$base_folder)"
else
    export RATINGVIEW_DRIVE_C="$PWD/build/release/sample/drive_c"
    echo "run: no base of your own found; opening the sample base in $RATINGVIEW_DRIVE_C"
fi
exec build/release/app/ratingview "$@"
