#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: the full build with warnings as errors, the whole suite
# again under AddressSanitizer with UBSan and under ThreadSanitizer (GUI included), the fuzz
# targets for a bounded time, and the Windows build with its tests under wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRV_WERROR=ON
cmake --build build -j"$jobs"
echo "== all tests =="
ctest --test-dir build --output-on-failure -j"$jobs"

scripts/ci-sanitizers.sh
scripts/ci-fuzz.sh
scripts/ci-windows.sh
