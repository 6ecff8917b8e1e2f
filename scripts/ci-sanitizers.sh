#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite under the sanitizers, GUI included (offscreen, and the X11 test on Xvfb):
#   asan  AddressSanitizer with UndefinedBehaviorSanitizer and LeakSanitizer, in build-asan
#   tsan  ThreadSanitizer, in build-tsan
# rvunit-sim and rvconfig-cli, which the namespace and command-line tests start, come from the
# same build directory and are sanitized as well. Every report fails the pass, from a test or from
# a program a test started, even one whose exit status the test does not look at: the sanitizers
# write their reports to files in <build>/sanitizer-reports, which are printed at the end.
# Suppressions of what lies inside uninstrumented system libraries: tests/sanitizers/.
#
#   scripts/ci-sanitizers.sh            both passes
#   scripts/ci-sanitizers.sh tsan       one pass (asan or tsan)
#
# To run one test by hand under the same options, take the exported variables this script prints.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
jobs=$(nproc)
supp=$root/tests/sanitizers

# pass NAME DIR CXXFLAGS CMAKE-OPTION: configure, build and test one sanitized build.
pass() {
    local name=$1 dir=$2 flags=$3 option=$4
    local reports=$root/$dir/sanitizer-reports
    local start=$SECONDS status=0

    unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS
    case $name in
    asan)
        export ASAN_OPTIONS="log_path=$reports/report:log_exe_name=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
        export UBSAN_OPTIONS="log_path=$reports/report:log_exe_name=1:halt_on_error=1:print_stacktrace=1"
        export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
        ;;
    tsan)
        # halt_on_error stays off: one run collects every race; the process exits with 66 then.
        export TSAN_OPTIONS="log_path=$reports/report:log_exe_name=1:suppressions=$supp/tsan.supp:second_deadlock_stack=1"
        ;;
    esac
    env | grep -E '^(A|UB|L|T)SAN_OPTIONS=' | sed 's/^/export /'

    # No compiler launcher: CI builds from scratch. -g1 (lines and functions, no variables) is all
    # a report needs and halves the compile time; the flags of RV_SANITIZE / RV_TSAN come on top.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$flags" -DRV_WERROR=ON \
        -D"$option"=ON -DRV_BUILD_GUI=ON -DRV_BUILD_TESTS=ON -DRV_BUILD_BENCH=OFF
    rm -rf "$reports"
    mkdir -p "$reports"
    # The build runs the test programs too (test discovery), under the same options.
    cmake --build "$dir" -j"$jobs"
    local built=$SECONDS

    echo "== all tests under $name =="
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" || status=$?
    if [ -n "$(find "$reports" -type f -size +0 -print -quit)" ]; then
        echo "== $name: sanitizer reports (each file is one process: report.<program>.<pid>) =="
        for f in "$reports"/*; do
            echo "---- $(basename "$f")"
            cat "$f"
        done
        status=1
    fi
    echo "== $name: build $((built - start)) s, tests $((SECONDS - built)) s =="
    return $status
}

passes=("$@")
if [ ${#passes[@]} -eq 0 ]; then
    passes=(asan tsan)
fi
for p in "${passes[@]}"; do
    case $p in
    # -O0: with UBSan's checks, -O1 nearly triples the compile time of the test files; the tests
    # take seconds either way.
    asan) pass asan build-asan "-O0 -g1" RV_SANITIZE ;;
    # -O1, as ThreadSanitizer recommends: here it compiles hardly slower than -O0, and the
    # instrumented code runs faster.
    tsan) pass tsan build-tsan "-O1 -g1" RV_TSAN ;;
    *)
        echo "usage: $0 [asan|tsan]..." >&2
        exit 2
        ;;
    esac
done
