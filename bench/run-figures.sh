#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the benchmarks whose figures bench/README.md gives, each into a file of its own with the
# machine's load average before and after it: on a machine shared with other builds the figures
# swing, so keep the load with them and compare medians.
#
#   sudo bench/run-figures.sh                   # every benchmark, about 20 minutes
#   sudo bench/run-figures.sh flood startup     # only some: session startup idle search flood apply
#
# BUILD (default build) names the build directory, OUT (default BUILD/bench-figures-<date>)
# where the outputs go. Needs root (network namespaces) and, for the X11 figures, xvfb-run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${BUILD:-build}
out=${OUT:-$build/bench-figures-$(date +%Y%m%d-%H%M%S)}
parts=("$@")
if [ ${#parts[@]} -eq 0 ]; then
    parts=(session startup idle search flood apply)
fi

cmake --build "$build" --target rv_bench rv_gui_bench rv_flood_bench rv_startup_bench rv_apply_bench
mkdir -p "$out"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb)

run() {
    local name=$1
    shift
    echo "== $name: $*"
    {
        echo "\$ $*"
        echo "load average before: $(cat /proc/loadavg)"
        "$@"
        echo "load average after: $(cat /proc/loadavg)"
    } >"$out/$name.txt" 2>&1 || echo "   failed, see $out/$name.txt"
}

for part in "${parts[@]}"; do
    case $part in
    session)
        run session "$build/bench/rv_bench" all
        ;;
    startup)
        run startup-offscreen "$build/bench/rv_startup_bench" --rounds 20
        run startup-xcb "${xvfb[@]}" "$build/bench/rv_startup_bench" --rounds 20
        ;;
    idle)
        run idle-after-search "$build/bench/rv_gui_bench" --units 1000 --rounds 1 --idle 60
        run idle-after-typing "$build/bench/rv_gui_bench" --units 1000 --rounds 1 --idle 60 --idle-in-edit
        run idle-after-typing-xcb "${xvfb[@]}" "$build/bench/rv_gui_bench" --units 1000 --rounds 1 --idle 60 \
            --idle-in-edit
        ;;
    search)
        run search-offscreen "$build/bench/rv_gui_bench" --units 1000,5000,10000 --rounds 5
        run search-xcb "${xvfb[@]}" "$build/bench/rv_gui_bench" --units 1000,5000,10000 --rounds 5
        run search-broadcast "$build/bench/rv_gui_bench" --units 10000 --rounds 3 --reply-to broadcast
        ;;
    apply)
        run apply "$build/bench/rv_apply_bench"
        run apply-no-restart-wait "$build/bench/rv_apply_bench" --restart-wait 0
        run apply-sweep "$build/bench/rv_apply_bench" --rounds 1 --singles 0 --restart-wait 0 --sweep 1,2,4,8,16,32,40
        ;;
    flood)
        run flood "$build/bench/rv_flood_bench" --rounds 5
        # The receive queue so large that it never fills: how the tool fared without a bound.
        run flood-unbounded "$build/bench/rv_flood_bench" --rounds 5 --queue-kib 4194304
        ;;
    *)
        echo "unknown part $part (session startup idle search flood)" >&2
        exit 2
        ;;
    esac
done
echo "outputs in $out"
