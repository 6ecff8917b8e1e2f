#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes everything that decodes what arrives from outside, for a bounded time: builds the libFuzzer
# targets of fuzz/ with clang under AddressSanitizer and UndefinedBehaviorSanitizer, runs each one
# from its seed corpus (a copy, so the repository stays as it is) and fails on any crash, leak,
# sanitizer report, time-out or broken rule. A finding's input is kept under build-fuzz/findings/.
#
#   scripts/ci-fuzz.sh                 every target, RV_FUZZ_SECONDS (default 12) seconds each
#   scripts/ci-fuzz.sh dispatch_fuzz   one target
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${RV_FUZZ_SECONDS:-12}
build=build-fuzz
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRV_WERROR=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 -DRV_FUZZ=ON -DRV_BUILD_GUI=OFF -DRV_BUILD_TESTS=OFF -DRV_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs" --target fuzz

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(find fuzz/corpus -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/findings"
mkdir -p "$findings"

# A sanitizer report ends the run with an error; UBSan prints where it happened.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1

echo "== fuzzing ${#targets[@]} targets, ${seconds} s each =="
failed=()
for target in "${targets[@]}"; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    args=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/$target-")
    if [ -f "fuzz/$target.dict" ]; then
        args+=(-dict="fuzz/$target.dict")
    fi
    # Inputs longer than what the target can take are ignored by it; do not spend time on them.
    case "$target" in
    host_reply_fuzz) args+=(-max_len=1024) ;;
    param_frame_fuzz) args+=(-max_len=1017) ;;
    text_fuzz) args+=(-max_len=512) ;;
    esac
    log="$work/$target.log"
    if "$build/fuzz/$target" "${args[@]}" "$work/$target" >"$log" 2>&1 &&
        ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "$target: ${runs:-?} executions, ${rate:-?}/s, no finding"
    else
        echo "$target: FINDING"
        grep -vE '^(INFO|#[0-9]+)' "$log" | tail -60
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in ${failed[*]} (inputs in $findings)"
    exit 1
fi
echo "fuzz: no finding"
