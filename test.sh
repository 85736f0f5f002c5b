#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/bootstrap
jobs=$(nproc)

export RATINGVIEW_WERROR=ON
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
