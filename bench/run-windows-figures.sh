#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Figures of rvconfig.exe under wine (wine is not Windows: these are wine's figures): its size,
# its start-up to the window shown (and Notepad's, wine's own floor), the window taking replies
# without a network, and a search answered by many units of the Linux rvunit-sim.
# The PC and the units are two network namespaces joined by a veth pair (10.77.0.1 and
# 10.77.0.2); the search's broadcasts stay inside them. Needs root for the namespaces.
#   bench/run-windows-figures.sh [UNITS] [ROUNDS]      (default 1000 units, 3 rounds)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
units=${1:-1000}
rounds=${2:-3}
scripts/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target rvunit-sim
cmake -S . -B build-win -G Ninja --toolchain cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DRV_BUILD_BENCH=ON >/dev/null
cmake --build build-win -j"$(nproc)" --target rvconfig rv_win32_bench

work=$(mktemp -d /tmp/rv-winbench.XXXXXX)
# shellcheck source=scripts/wine-lab.sh
source scripts/wine-lab.sh
units_ns=""
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    "$wineserver" -k 2>/dev/null || true
    if [ -n "$ns" ]; then
        ip netns exec "$ns" "$wineserver" -k 2>/dev/null || true
        ip netns del "$ns" 2>/dev/null || true
    fi
    [ -n "$units_ns" ] && ip netns del "$units_ns" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

wine_lab_prefix "$work/prefix" >/dev/null 2>&1
wine_lab_display "$work"
export DISPLAY="$display"
ns="rvwpc$$"
units_ns="rvwunits$$"
ip netns add "$ns"
ip netns add "$units_ns"
ip -n "$ns" link set lo up
ip -n "$units_ns" link set lo up
ip link add pc0 netns "$ns" type veth peer name units0 netns "$units_ns"
ip -n "$ns" addr add 10.77.0.1/24 dev pc0
ip -n "$units_ns" addr add 10.77.0.2/24 dev units0
ip -n "$ns" link set pc0 up
ip -n "$units_ns" link set units0 up
"$wineserver" -k || true
"$wineserver" -w # the next wine program starts the prefix's server inside the PC's namespace

exe=build-win/src/win32/rvconfig.exe
echo "== rvconfig.exe =="
echo "size: $(stat -c %s "$exe") bytes"
ip netns exec "$ns" "$wine" build-win/bench/rv_win32_bench.exe startup "Z:$(realpath "$exe" | tr / '\\')" 5
# For comparison, wine's own Notepad: what starting any windowed program costs under this wine.
ip netns exec "$ns" "$wine" build-win/bench/rv_win32_bench.exe startup 'C:\windows\system32\notepad.exe' 5

# The window alone: replies handed to it without a network.
for n in 1000 10000; do
    ip netns exec "$ns" "$wine" build-win/bench/rv_win32_bench.exe inject "$n"
done

ip netns exec "$units_ns" build/tools/sim/rvunit-sim --units "$units" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do
    grep -q 'replies to' "$work/sim.log" && break
    sleep 0.1
done
ip netns exec "$ns" "$wine" build-win/bench/rv_win32_bench.exe search "$units" "$rounds"
