#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/bootstrap test
jobs=$(nproc)

# The sources laid out as the root .clang-format says (scripts/format fixes them).
scripts/format --check

export RATINGVIEW_WERROR=ON
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# A minute of fuzzing the base decoder against its model reading (scripts/fuzz
# runs longer); it needs clang, which scripts/bootstrap installs.
if command -v clang++ >/dev/null; then
    scripts/fuzz 60
else
    echo "test: no clang++, so no fuzz run"
fi
