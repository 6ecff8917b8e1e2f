#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Pictures rvconfig.exe's main window for docs/ under wine on a virtual display: the window test
# that drives it against rvunit-sim.exe in a network namespace saves the screen as it searches and
# selects a unit (docs/windows-main-window.png), and as the base page asks before writing another
# unit's values (docs/windows-base-page-question.png). Needs root for the namespace.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
build=build-win
cmake -S . -B "$build" -G Ninja --toolchain cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DRV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target rvunit-sim win32_round_trip

work=$(mktemp -d /tmp/rv-shots.XXXXXX)
# shellcheck source=scripts/wine-lab.sh
source scripts/wine-lab.sh
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    if [ -n "$ns" ]; then
        ip netns exec "$ns" "$wineserver" -k 2>/dev/null || true
        ip netns del "$ns" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

wine_lab_prefix "$work/prefix"
wine_lab_display "$work"
wine_lab_netns "rvshot$$" || {
    echo "screenshot-windows: no right to make a network namespace here" >&2
    exit 1
}
export DISPLAY="$display"
ip netns exec "$ns" "$wine" "$build/tools/sim/rvunit-sim.exe" --units 2 >"$work/sim.log" 2>&1 &
for _ in $(seq 1 300); do
    grep -q 'replies to' "$work/sim.log" && break
    sleep 0.1
done
ip netns exec "$ns" env RV_ROUND_TRIP_UNIT=02-3C-7A-00-00-02 RV_SCREENSHOT_DIR="Z:${work//\//\\}" \
    "$wine" "$build/tests/win32/win32_round_trip.exe"
for shot in windows-main-window windows-base-page-question; do
    bmptopnm "$work/$shot.bmp" | pnmtopng -compression 9 >"docs/$shot.png"
    echo "screenshot: docs/$shot.png"
done
