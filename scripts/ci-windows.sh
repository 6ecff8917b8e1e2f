#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows stage: cross-builds the GUI-free layers, rvconfig-cli.exe, rvunit-sim.exe, the
# Windows front end's parts and their tests with mingw-w64, runs the tests under wine in a prefix
# of its own (with a stand-in for the dialog font, on a virtual display), runs rvconfig-cli.exe
# search and backup against rvunit-sim.exe (both under wine, real broadcasts inside a network
# namespace made here), and packs the ZIP. Run from scripts/test.sh; alone:
#   scripts/ci-windows.sh            (build directory build-win)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
stage_start=$(date +%s)
jobs=$(nproc)
build=build-win

cmake -S . -B "$build" -G Ninja --toolchain cmake/toolchain-mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DRV_WERROR=ON -DRV_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs"
built=$(date +%s)

work=$(mktemp -d /tmp/rv-windows.XXXXXX)
# shellcheck source=scripts/wine-lab.sh
source scripts/wine-lab.sh
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    if [ -n "$ns" ]; then
        ip netns exec "$ns" "$wineserver" -k 2>/dev/null || true
        ip netns del "$ns" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== wine prefix =="
wine_lab_prefix "$work/prefix"
booted=$(date +%s)

echo "== Windows tests under wine =="
# The Windows front end's tests make windows: wine draws them on a virtual display.
wine_lab_display "$work"
DISPLAY="$display" ctest --test-dir "$build" --output-on-failure -j"$jobs"
# What wine cannot show is left out by the tests with a line of its own; list those lines here.
grep -h 'SKIPPED \]' "$build/Testing/Temporary/LastTest.log" | sort -u || true
tested=$(date +%s)

echo "== rvconfig-cli.exe against rvunit-sim.exe =="
# Both programs in one namespace with a veth pair: the tool lists the namespace's address
# (GetAdaptersAddresses), binds its table socket and broadcasts to 255.255.255.255:1901, which
# the simulator on the wildcard address receives; replies go to the sender. Wine's sockets are
# made by the wineserver, so the server of this prefix runs inside the namespace for this part.
cli="$build/tools/cli/rvconfig-cli.exe"
sim="$build/tools/sim/rvunit-sim.exe"
if wine_lab_netns "rvwin$$"; then
    in_ns() { ip netns exec "$ns" "$@"; }

    # Started without the function, so that $! is the simulator itself (ip execs wine in place).
    # File names in Chinese, as technicians name their files: the programs take them from the
    # UTF-16 command line and open them by their UTF-16 names, whatever wine's code page (1252).
    state="$work/状态-配电室.json"
    backup="$work/二号机房.json"
    # Every wine program here on the virtual display: the first one starts the prefix's desktop
    # process, and windows of later ones (rvconfig.exe's below) draw only if it has a display.
    export DISPLAY="$display"
    ip netns exec "$ns" "$wine" "$sim" --units 2 --state "$state" >"$work/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 1 300); do
        grep -q 'replies to' "$work/sim.log" && break
        sleep 0.1
    done
    cat "$work/sim.log"

    in_ns "$wine" "$cli" --search-time 1500 search | tee "$work/search.txt"
    # Both units, the name decoded from GBK by code page 936.
    grep -q $'\t02-3C-7A-00-00-01\t' "$work/search.txt"
    grep -q $'\t二号配电室监控主机\t02-3C-7A-00-00-02\t' "$work/search.txt"

    in_ns "$wine" "$cli" --search-time 1500 backup --unit 02-3C-7A-00-00-02 -o "$backup"
    for key in '"mac": "02-3C-7A-00-00-02"' '"name": "二号配电室监控主机"' '"net"' '"base"' '"gprs"' \
        '"channels"' '"relays"' '"slots"' '"led"'; do
        if ! grep -qF "$key" "$backup"; then
            echo "ci-windows: the backup lacks $key" >&2
            exit 1
        fi
    done
    # What was backed up is what the unit holds: no field differs.
    diff_json=$(in_ns "$wine" "$cli" --search-time 1500 --json diff "$backup" --unit 02-3C-7A-00-00-02)
    if [ "$(echo "$diff_json" | tr -d '[:space:]')" != "[]" ]; then
        echo "ci-windows: the backup differs from the unit: $diff_json" >&2
        exit 1
    fi

    echo "== rvconfig.exe's main window against rvunit-sim.exe =="
    # The window on the real endpoint, driven by window messages: search, double-click the unit,
    # read the base page, type two fields, write it. Then the unit differs from the backup taken
    # above in exactly those two fields.
    in_ns env RV_ROUND_TRIP_UNIT=02-3C-7A-00-00-02 "$wine" "$build/tests/win32/win32_round_trip.exe"
    in_ns "$wine" "$cli" --search-time 1500 diff "$backup" --unit 02-3C-7A-00-00-02 | tr -d '\r' >"$work/diff.txt"
    cat "$work/diff.txt"
    # The header and two rows, old value left, typed value right.
    if [ "$(wc -l <"$work/diff.txt")" != 3 ] || ! grep -qP '^FIELD\tLEFT\tRIGHT$' "$work/diff.txt" ||
        ! grep -qP '^base\.heartbeatInterval\t[^\t]+\t90$' "$work/diff.txt" ||
        ! grep -qP '^base\.longitude\t[^\t]+\t113\.5$' "$work/diff.txt"; then
        echo "ci-windows: the unit does not hold exactly the two fields typed in rvconfig.exe" >&2
        exit 1
    fi
    echo "rvconfig.exe: search, select, read, type and write against rvunit-sim.exe: ok"

    # Ctrl+C (wine turns SIGINT into it): the simulator saves its state and ends.
    kill -INT "$sim_pid"
    for _ in $(seq 1 100); do
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$sim_pid" 2>/dev/null; then
        echo "ci-windows: rvunit-sim.exe did not stop on Ctrl+C" >&2
        exit 1
    fi
    wait "$sim_pid"
    grep -q 'Ctrl+C, stopping' "$work/sim.log"
    grep -qF '"name": "二号配电室监控主机"' "$state"
    grep -qF '"heartbeatInterval": 90' "$state" # what rvconfig.exe wrote, in the saved state
    echo "rvconfig-cli.exe search and backup against rvunit-sim.exe: ok"
    in_ns "$wineserver" -k || true
    ip netns del "$ns"
    ns=""
else
    echo "SKIPPED: rvconfig-cli.exe against rvunit-sim.exe: no right to make network namespaces here"
fi
e2e_done=$(date +%s)

echo "== the Windows package =="
(cd "$build" && cpack -G ZIP)
zip=$(ls "$build"/rvconfig-*-windows-x64.zip)
listing=$(cmake -E tar tf "$zip")
echo "$listing"
for file in rvconfig.exe rvconfig-cli.exe rvunit-sim.exe README.txt; do
    if ! grep -q "/$file\$" <<<"$listing"; then
        echo "ci-windows: $zip lacks $file" >&2
        exit 1
    fi
done
done_at=$(date +%s)

echo "ci-windows: build $((built - stage_start)) s, wine prefix $((booted - built)) s, tests $((tested - booted)) s," \
    "end to end $((e2e_done - tested)) s, package $((done_at - e2e_done)) s; stage $((done_at - stage_start)) s"
